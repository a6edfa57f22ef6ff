// The gate's state machine and gain envelope against numbers worked out from the formulas:
// transition samples from the detector's and the envelope's one-pole coefficients, envelope
// values in closed form, the hysteresis edges, the hold length and the closed gain.

#include "GateUnderTest.h"

namespace
{
using namespace ko::tests::kogate;

constexpr double sampleRate = 48000.0;
constexpr int lookahead = 72;

/** The gain the gate applied to sample i, in dB: the output over the input that left the lookahead. */
float appliedGainDb (const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input, int i)
{
    return 20.0f * std::log10 (output.getSample (0, i) / input.getSample (0, i - lookahead));
}

/** The smallest whole n >= 1 for which holds (n) is true, checking that the boundary is not a
    near-tie that rounding could move. */
template <typename Predicate, typename Margin>
int firstStep (Predicate holds, Margin margin)
{
    for (int n = 1; n < 10000000; ++n)
    {
        if (holds (n))
        {
            EXPECT_GT (margin (n), 1.0e-4) << "boundary at " << n << " is too close to call";
            EXPECT_GT (margin (n - 1), 1.0e-4) << "boundary at " << n << " is too close to call";
            return n;
        }
    }

    ADD_FAILURE() << "never reached";
    return -1;
}

/** The consecutive distinct states a run went through. */
std::vector<GateState> pathOf (const std::vector<GateState>& states)
{
    std::vector<GateState> path;

    for (const auto state : states)
        if (path.empty() || path.back() != state)
            path.push_back (state);

    return path;
}

std::string describe (const std::vector<GateState>& path)
{
    static const char* names[] { "Closed", "Attack", "Open", "Hold", "Release" };
    std::string text;

    for (const auto state : path)
        text += std::string (text.empty() ? "" : " > ") + names[static_cast<int> (state)];

    return text;
}

TEST (KoGateStateMachine, DcBurstPassesThroughEveryStateOnTheSamplesTheFormulasGive)
{
    GateUnderTest gate;
    gate.set ("threshold", -20.0f);
    gate.set ("attack", 1.0f);
    gate.set ("hold", 2.0f);
    gate.set ("release", 7.0f);
    gate.set ("range", -60.0f);
    gate.prepare (sampleRate);

    const double T = gate.value ("threshold");
    const double Rg = gate.value ("range");
    const double attackCoef = formula::coefficient (gate.value ("attack"), sampleRate);
    const double releaseCoef = formula::coefficient (gate.value ("release"), sampleRate);
    const int H = static_cast<int> (std::lround (gate.value ("hold") * 0.001 * sampleRate));
    ASSERT_EQ (H, 96);

    // Detector coefficients: attack 0.1 ms, release 2 ms.
    const double a = formula::coefficient (0.1, sampleRate);
    const double r = formula::coefficient (2.0, sampleRate);

    constexpr float quiet = 0.001f; // -60 dB: below T - 4
    constexpr float loud = 0.5f;    // -6 dB: above T
    constexpr int loudStart = 480, loudLength = 960, quietAfter = 4800;
    const auto input = steps (2, { { loudStart, quiet }, { loudLength, loud }, { quietAfter, quiet } });
    auto output = copyOf (input);
    const auto states = gate.runRecordingStates (output);

    // Opening: the detector, settled at the quiet level, rises towards the loud one; the sample of
    // its k-th step is loudStart + k - 1, and the first level above T moves the gate to Attack.
    const double openLevel = std::pow (10.0, T / 20.0);
    auto detectorRising = [&] (int k) { return loud - (loud - quiet) * std::pow (a, k); };
    const int opening = loudStart - 1 +
                        firstStep ([&] (int k) { return detectorRising (k) > openLevel; },
                                   [&] (int k) { return std::abs (detectorRising (k) / openLevel - 1.0); });

    // Attack: the gain climbs from the range towards 0 dB, Rg * coef^j after j steps (the first at
    // the opening sample); the gate counts as open once the gain before a step is above -0.1 dB.
    auto attackGain = [&] (int j) { return Rg * std::pow (attackCoef, j); };
    const int open = opening + firstStep ([&] (int j) { return attackGain (j) > -0.1; },
                                          [&] (int j) { return std::abs (attackGain (j) + 0.1); });

    // Hold: after the loud stretch the detector falls towards the quiet level; the first level below
    // T - 4 dB starts the hold, and H samples later the release begins.
    const double holdLevel = std::pow (10.0, (T - 4.0) / 20.0);
    const int loudEnd = loudStart + loudLength;
    auto detectorFalling = [&] (int k) { return quiet + (loud - quiet) * std::pow (r, k); };
    const int hold = loudEnd - 1 +
                     firstStep ([&] (int k) { return detectorFalling (k) < holdLevel; },
                                [&] (int k) { return std::abs (detectorFalling (k) / holdLevel - 1.0); });
    const int release = hold + H;

    // Release: the gain falls from (almost exactly) 0 dB towards the range; the gate counts as
    // closed once the gain before a step is within 0.5 dB of the range.
    const double gainAtRelease = attackGain (release - opening);
    auto releaseGain = [&] (int j) { return Rg + (gainAtRelease - Rg) * std::pow (releaseCoef, j); };
    const int closed = release + firstStep ([&] (int j) { return releaseGain (j) <= Rg + 0.5; },
                                            [&] (int j) { return std::abs (releaseGain (j) - (Rg + 0.5)); });

    std::vector<GateState> expected (states.size(), GateState::Closed);
    std::fill (expected.begin() + opening, expected.begin() + open, GateState::Attack);
    std::fill (expected.begin() + open, expected.begin() + hold, GateState::Open);
    std::fill (expected.begin() + hold, expected.begin() + release, GateState::Hold);
    std::fill (expected.begin() + release, expected.begin() + closed, GateState::Release);

    for (size_t i = 0; i < states.size(); ++i)
        ASSERT_EQ (static_cast<int> (states[i]), static_cast<int> (expected[i])) << "sample " << i;

    // Closed from the start: exactly the range's factor. Closed again at the end: the gain has
    // come back to the range.
    const float closedGain = formula::gain (static_cast<float> (Rg));
    for (const int i : { lookahead, opening - 1 })
        EXPECT_EQ (output.getSample (0, i), closedGain * input.getSample (0, i - lookahead)) << "sample " << i;

    EXPECT_NEAR (appliedGainDb (output, input, output.getNumSamples() - 1), Rg, 2.0e-3);

    // Envelope values on the way (the factor follows the gain to within 0.001 dB).
    for (const int j : { 1, 10, 100, 300 })
        EXPECT_NEAR (appliedGainDb (output, input, opening + j - 1), attackGain (j), 2.0e-3) << "attack step " << j;

    for (const int j : { 1, 50, 200, 600 })
        EXPECT_NEAR (appliedGainDb (output, input, release + j - 1), releaseGain (j), 2.0e-3) << "release step " << j;

    EXPECT_FLOAT_EQ (gate.processor.minGainDb[0].load(), static_cast<float> (Rg));
    EXPECT_FLOAT_EQ (gate.processor.minGainDb[1].load(), static_cast<float> (Rg));
}

struct PathCase
{
    const char* name;
    float attackMs, holdMs, releaseMs;
    std::vector<std::pair<int, float>> input;
    std::vector<GateState> path;
};

void PrintTo (const PathCase& row, std::ostream* out)
{
    *out << row.name;
}

class KoGatePath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P (KoGatePath, FollowsTheTransitionTable)
{
    const auto& param = GetParam();
    GateUnderTest gate;
    gate.set ("threshold", -20.0f);
    gate.set ("attack", param.attackMs);
    gate.set ("hold", param.holdMs);
    gate.set ("release", param.releaseMs);
    gate.set ("range", -40.0f);
    gate.prepare (sampleRate);

    auto buffer = steps (2, param.input);
    EXPECT_EQ (describe (pathOf (gate.runRecordingStates (buffer))), describe (param.path));
}

using S = GateState;
INSTANTIATE_TEST_SUITE_P (
    Paths, KoGatePath,
    ::testing::Values (
        // A long attack and a short burst: the level falls 4 dB below the threshold before the
        // gain is within 0.1 dB of 0 dB, so the gate holds without ever counting as open.
        PathCase { "ShortBurstDuringAttackHolds",
                   50.0f,
                   10.0f,
                   20.0f,
                   { { 100, 0.001f }, { 96, 0.5f }, { 9600, 0.001f } },
                   { S::Closed, S::Attack, S::Hold, S::Release, S::Closed } },
        // A level back above the threshold during the hold reopens without a new attack.
        PathCase { "BurstDuringHoldReopens",
                   0.1f,
                   20.0f,
                   10.0f,
                   { { 100, 0.001f }, { 480, 0.5f }, { 480, 0.001f }, { 480, 0.5f }, { 9600, 0.001f } },
                   { S::Closed, S::Attack, S::Open, S::Hold, S::Open, S::Hold, S::Release, S::Closed } },
        // A level above the threshold during the release attacks again.
        PathCase { "BurstDuringReleaseAttacksAgain",
                   0.1f,
                   1.0f,
                   200.0f,
                   { { 100, 0.001f }, { 480, 0.5f }, { 960, 0.001f }, { 480, 0.5f }, { 48000, 0.001f } },
                   { S::Closed, S::Attack, S::Open, S::Hold, S::Release, S::Attack, S::Open, S::Hold, S::Release,
                     S::Closed } }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (KoGateStateMachine, LevelBetweenTheThresholdsKeepsAnOpenGateOpen)
{
    GateUnderTest gate;
    gate.set ("threshold", -20.0f);
    gate.set ("hold", 0.0f);
    gate.prepare (sampleRate);

    const float between = std::pow (10.0f, -22.0f / 20.0f); // 2 dB below T, 2 dB above T - 4
    auto buffer = steps (2, { { 960, 0.5f }, { 96000, between } });
    const auto states = gate.runRecordingStates (buffer);

    EXPECT_EQ (describe (pathOf (states)), describe ({ S::Closed, S::Attack, S::Open }));
    EXPECT_EQ (states.back(), S::Open);
}

/** A constant input whose detector level, from the given start, settles exactly at limitDb and
    never passes it (from below when rising, from above when falling), searched among the floats
    near the limit; and the neighbouring input whose level passes it. */
struct EdgeInputs
{
    float atLimit = 0.0f;
    float beyondLimit = 0.0f;
};

EdgeInputs edgeInputs (float limitDb, float start)
{
    const formula::DetectorCoefficients coefficients (sampleRate);
    const bool rising = start < std::pow (10.0f, limitDb / 20.0f);
    EdgeInputs edges;
    bool foundAtLimit = false, foundBeyond = false;

    // Rising levels stop a few floats below their input, falling ones a few dozen above it.
    float x = std::pow (10.0f, limitDb / 20.0f);
    for (int i = 0; i < 256; ++i)
        x = std::nextafter (x, rising ? 0.0f : 1.0f);

    for (int i = 0; i < 512 && !(foundAtLimit && foundBeyond); ++i, x = std::nextafter (x, rising ? 1.0f : 0.0f))
    {
        const float settledDb = formula::levelDb (formula::settledDetectorLevel (x, start, coefficients));

        if (settledDb == limitDb && !foundAtLimit)
        {
            edges.atLimit = x;
            foundAtLimit = true;
        }
        else if ((rising ? settledDb > limitDb : settledDb < limitDb) && !foundBeyond)
        {
            edges.beyondLimit = x;
            foundBeyond = true;
        }
    }

    EXPECT_TRUE (foundAtLimit && foundBeyond) << "no input settles at " << limitDb << " dB";
    return edges;
}

TEST (KoGateStateMachine, LevelExactlyAtTheThresholdNeverOpens)
{
    GateUnderTest gate;
    gate.set ("threshold", -20.0f);
    gate.prepare (sampleRate);
    const float T = gate.value ("threshold");

    const auto edges = edgeInputs (T, 0.0f);

    {
        auto buffer = steps (2, { { 48000, edges.atLimit } });
        const auto states = gate.runRecordingStates (buffer);
        EXPECT_EQ (describe (pathOf (states)), describe ({ S::Closed }));
    }

    gate.prepare (sampleRate);
    auto buffer = steps (2, { { 48000, edges.beyondLimit } });
    EXPECT_EQ (pathOf (gate.runRecordingStates (buffer))[1], S::Attack);
}

TEST (KoGateStateMachine, LevelExactlyAtTheHysteresisThresholdDoesNotStartTheHold)
{
    GateUnderTest gate;
    gate.set ("threshold", -20.0f);
    gate.prepare (sampleRate);
    const float T4 = gate.value ("threshold") - 4.0f;

    // The detector settles at the loud level first, then falls towards the test input.
    constexpr float loud = 0.5f;
    const float settledLoud = formula::settledDetectorLevel (loud, 0.0f, formula::DetectorCoefficients (sampleRate));
    const auto edges = edgeInputs (T4, settledLoud);

    {
        auto buffer = steps (2, { { 4800, loud }, { 48000, edges.atLimit } });
        const auto states = gate.runRecordingStates (buffer);
        EXPECT_EQ (describe (pathOf (states)), describe ({ S::Closed, S::Attack, S::Open }));
    }

    gate.prepare (sampleRate);
    auto buffer = steps (2, { { 4800, loud }, { 48000, edges.beyondLimit } });
    const auto path = pathOf (gate.runRecordingStates (buffer));
    ASSERT_GE (path.size(), 4u);
    EXPECT_EQ (describe ({ path.begin(), path.begin() + 4 }), describe ({ S::Closed, S::Attack, S::Open, S::Hold }));
}

struct HoldCase
{
    float holdMs;
    double sampleRate;
    int holdSamples; // round (holdMs * 0.001 * rate)
};

void PrintTo (const HoldCase& row, std::ostream* out)
{
    *out << row.holdMs << "msAt" << row.sampleRate << "Hz";
}

class KoGateHold : public ::testing::TestWithParam<HoldCase>
{
};

TEST_P (KoGateHold, ReleasesTheGivenNumberOfSamplesAfterTheHoldBegins)
{
    const auto [holdMs, rate, holdSamples] = GetParam();
    GateUnderTest gate;
    gate.set ("threshold", -20.0f);
    gate.set ("hold", holdMs);
    gate.prepare (rate);

    auto buffer = steps (2, { { 2000, 0.5f }, { 4000, 0.001f } });
    const auto states = gate.runRecordingStates (buffer);

    const int hold = indexOf (states, S::Hold);
    const int release = indexOf (states, S::Release);
    ASSERT_GT (hold, 0);

    // With H >= 1 the target stays at 0 dB for the entry sample and the H - 1 after it; with
    // H = 0 the release follows on the very next sample, as with H = 1.
    EXPECT_EQ (release - hold, std::max (holdSamples, 1));

    for (int i = hold; i < release; ++i)
        EXPECT_EQ (states[static_cast<size_t> (i)], S::Hold);
}

INSTANTIATE_TEST_SUITE_P (Lengths, KoGateHold,
                          ::testing::Values (HoldCase { 0.0f, 48000.0, 0 }, HoldCase { 1.0f, 48000.0, 48 },
                                             HoldCase { 1.0f, 44100.0, 44 },    // 44.1
                                             HoldCase { 2.5f, 44100.0, 110 },   // 110.25
                                             HoldCase { 50.0f, 44100.0, 2205 }, // the default
                                             HoldCase { 0.5f, 3000.0, 2 }));    // 1.5: a half rounds up

class KoGateClosedGain : public ::testing::TestWithParam<float>
{
};

TEST_P (KoGateClosedGain, IsTheRangeAsAFactor)
{
    GateUnderTest gate;
    gate.set ("range", GetParam());
    gate.prepare (sampleRate);
    const float range = gate.value ("range");

    // Well below the -40 dB threshold: the gate stays closed from the first sample.
    const auto input = programme (2, 4096, sampleRate);
    auto quiet = copyOf (input);
    quiet.applyGain (0.001f);
    const auto dry = copyOf (quiet);
    gate.run (quiet, 512);

    const float factor = std::pow (10.0f, range * 0.05f);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < quiet.getNumSamples(); ++i)
            ASSERT_EQ (quiet.getSample (c, i), i < lookahead ? 0.0f : factor * dry.getSample (c, i - lookahead))
                << "sample " << i;

    EXPECT_EQ (gate.processor.minGainDb[0].load(), range);
    EXPECT_EQ (gate.processor.minGainDb[1].load(), range);
}

INSTANTIATE_TEST_SUITE_P (Ranges, KoGateClosedGain, ::testing::Values (-80.0f, -60.0f, -40.0f, -12.5f, -3.0f, -0.5f));

TEST (KoGateStateMachine, RangeZeroOnlyDelays)
{
    GateUnderTest gate;
    gate.set ("range", 0.0f);
    gate.set ("scHpf", 150.0f);
    gate.prepare (sampleRate);

    const auto input = programme (2, 48000, sampleRate);
    auto buffer = copyOf (input);
    gate.run (buffer, 333);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_EQ (buffer.getSample (c, i), i < lookahead ? 0.0f : input.getSample (c, i - lookahead))
                << "sample " << i;

    EXPECT_EQ (gate.processor.minGainDb[0].load(), 0.0f);
    EXPECT_EQ (gate.processor.minGainDb[1].load(), 0.0f);
}

TEST (KoGateStateMachine, GainReductionPairIsLoweredAndNeverRaised)
{
    GateUnderTest gate;
    gate.set ("range", -30.0f);
    gate.set ("threshold", -20.0f);
    gate.prepare (sampleRate, 256);

    // A closed block publishes the range.
    auto closedBlock = steps (2, { { 256, 0.001f } });
    gate.run (closedBlock, 256);
    EXPECT_EQ (gate.processor.minGainDb[0].load(), -30.0f);
    EXPECT_EQ (gate.processor.minGainDb[1].load(), -30.0f);

    // The activity view takes [0]; blocks of a fully open gate publish nothing new.
    gate.processor.minGainDb[0].exchange (0.0f);
    auto loud = steps (2, { { 48000, 0.5f } });
    gate.run (loud, 256);
    gate.processor.minGainDb[0].exchange (0.0f);
    auto openBlocks = steps (2, { { 2560, 0.5f } });
    gate.run (openBlocks, 256);
    EXPECT_EQ (gate.processor.getGateState(), S::Open);
    EXPECT_EQ (gate.processor.minGainDb[0].load(), 0.0f);
    EXPECT_EQ (gate.processor.minGainDb[1].load(), -30.0f);
}

} // namespace
