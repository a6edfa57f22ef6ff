// The processor against a plain sample-by-sample model of the gate written from its formulas:
// decibel levels from log10, a delay ring stepped per sample, the high-pass per sample. Long runs
// of programme material with parameters changing between blocks must match bit for bit, which
// covers the processor's shortcuts (linear threshold tests, block-wise filtering and delay,
// coefficients kept while their inputs are unchanged, gains converted a stretch at a time at every
// level).

#include "GateUnderTest.h"
#include "core/dsp/Decibels.h"

namespace
{
using namespace ko::tests::kogate;

/** The gate, written out directly from its formulas. */
class ModelGate
{
public:
    // The parameter values exactly as the processor reads them, in their own units: dB for
    // threshold and range, ms for the times, Hz for scHpf.
    struct Settings
    {
        float threshold, attack, hold, release, range, scHpf;
    };

    // Puts the model in the state of a freshly prepared gate: closed, gain at the range, detector
    // at zero, and empty delay rings.
    void prepare (double rate, const Settings& settings)
    {
        fs = rate;
        filterStates = {};
        designHighPass (settings.scHpf);
        filterOn = false;
        // An scHpf of 20 means off, and anything above 20.05 means on. The blend starts at its
        // target, so a filter that is on at prepare acts fully from the first sample.
        blend = settings.scHpf > 20.05f ? 1.0f : 0.0f;
        detector = 0.0f;
        detectorAttack = formula::coefficient (0.1, fs);
        detectorRelease = formula::coefficient (2.0, fs);
        gainDb = settings.range;
        state = GateState::Closed;
        holdCounter = 0;
        // A lookahead of 1.5 ms is rounded with halves away from zero, e.g. 44100 Hz gives 66.15,
        // so 66. The ring keeps at least one slot, and delay passes samples straight through when
        // the lookahead is 0.
        lookahead = static_cast<int> (std::lround (fs * 0.0015));
        rings.assign (2, std::vector<float> (static_cast<size_t> (std::max (lookahead, 1)), 0.0f));
        positions = { 0, 0 };
    }

    /** One host block, in place; returns the lowest gain in dB. */
    float process (juce::AudioBuffer<float>& buffer, const Settings& p)
    {
        const juce::ScopedNoDenormals noDenormals; // as the processor base does around every block
        // A time of 0 ms would divide by zero in the formula. A coefficient of 0 makes the
        // smoother jump straight to its target.
        const float attackCoef = p.attack > 0.0f ? formula::coefficient (p.attack, fs) : 0.0f;
        const float releaseCoef = p.release > 0.0f ? formula::coefficient (p.release, fs) : 0.0f;
        // The hold in whole samples, e.g. 50 ms at 48 kHz gives 2400.
        const int H = std::max (0, static_cast<int> (std::llround (static_cast<double> (p.hold) * 0.001 * fs)));

        float b = 0.0f;
        if (p.scHpf > 20.05f)
        {
            // The filter history is cleared only when the filter turns on after being off. While
            // it stays on, a new cutoff keeps the states.
            if (!filterOn)
                filterStates = {};
            designHighPass (p.scHpf);
            b = 1.0f;
        }
        filterOn = p.scHpf > 20.05f;

        // Blend step per sample, so a full fade between dry and filtered takes 10 ms, e.g. 1/480
        // per sample at 48 kHz.
        const float s = static_cast<float> (1.0 / (0.01 * fs));
        // T4 sets 4 dB of hysteresis: a gate opened above T holds open until the level falls below
        // T - 4.
        const float T = p.threshold, T4 = T - 4.0f, Rg = p.range;
        const bool stereo = buffer.getNumChannels() >= 2;
        float m = 0.0f;

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const float x = buffer.getSample (0, i);
            const float y = stereo ? buffer.getSample (1, i) : x;

            // The blend moves by s toward b and is clamped so it never passes b.
            if (b > blend)
                blend = std::min (blend + s, b);
            else if (b < blend)
                blend = std::max (blend - s, b);

            float dL = x, dR = y;
            if (blend > 0.0f)
            {
                const float fx = highPass (0, x);
                const float fy = stereo ? highPass (1, y) : fx;
                dL = x + (fx - x) * blend;
                dR = y + (fy - y) * blend;
            }

            // Only the detector sees the filtered signal, and it takes the louder channel. The
            // audio path below delays the unfiltered x and y.
            const float peak = std::max (std::abs (dL), std::abs (dR));
            detector = formula::step (detector, peak, detectorAttack, detectorRelease);
            const float level = formula::levelDb (detector);

            // The state machine reads the gain from before this sample's update. Attack turns to
            // Open once that gain is within 0.1 dB of 0.
            const float g = gainDb;
            // The target gain is 0 dB (open) unless a branch sets it to the range. On the sample
            // where Closed turns to Attack, the target is already 0.
            float E = 0.0f;
            switch (state)
            {
                case GateState::Closed:
                    if (level > T)
                        state = GateState::Attack;
                    else
                        E = Rg;
                    break;
                case GateState::Attack:
                    if (g > -0.1f)
                        state = GateState::Open;
                    else if (level < T4)
                        state = GateState::Hold, holdCounter = H;
                    break;
                case GateState::Open:
                    if (level < T4)
                        state = GateState::Hold, holdCounter = H;
                    break;
                // The counter is decremented before it is tested, so with H at 0 or 1 the first
                // Hold sample already moves to Release.
                case GateState::Hold:
                    if (level > T)
                        state = GateState::Open;
                    else if (--holdCounter > 0)
                        state = GateState::Hold;
                    else
                        state = GateState::Release, E = Rg;
                    break;
                case GateState::Release:
                    if (level > T)
                        state = GateState::Attack;
                    else if (g <= Rg + 0.5f)
                        state = GateState::Closed, E = Rg;
                    else
                        E = Rg;
                    break;
            }

            // A target above the current gain (opening) uses the attack coefficient, and a target
            // below it uses the release coefficient.
            gainDb = formula::step (gainDb, E, attackCoef, releaseCoef);
            // Lowest gain of this call. It starts at 0, so a call that stays fully open reports 0.
            m = std::min (m, gainDb);

            // The factor: the range's own at rest, otherwise the fast conversion (checked against
            // the formula in FastDecibelsTest).
            const float factor = gainDb == Rg ? formula::gain (Rg) : ko::core::decibels::fastToGain (gainDb);

            // The gain multiplies the sample from the lookahead earlier, so the detector reacts
            // that many samples before the audio it acts on arrives.
            buffer.setSample (0, i, factor * delay (0, x));
            if (stereo)
                buffer.setSample (1, i, delay (1, y) * factor);
        }

        return m;
    }

    // Public so the test can compare it with the processor's state after every block.
    GateState state = GateState::Closed;

private:
    // The cutoff is clamped to between 5 Hz and 0.49 of the rate, giving g = tan(pi * fc / fs). k
    // = 1/0.707 is the damping of a state-variable filter with Q 0.707.
    void designHighPass (float scHpf)
    {
        const float cutoff = scHpf < 5.0f ? 5.0f : std::min (static_cast<float> (0.49 * fs), scHpf);
        const float g =
            static_cast<float> (std::tan (static_cast<double> (cutoff) * juce::MathConstants<double>::pi / fs));
        k = 1.0f / 0.707f;
        a1 = 1.0f / (1.0f + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }

    // Both outputs come from the two integrator states before these states are updated. The
    // high-pass is x - k*bp - lp.
    float highPass (int channel, float x)
    {
        auto& [ic1, ic2] = filterStates[static_cast<size_t> (channel)];
        const float e = x - ic2;
        const float bp = a1 * ic1 + a2 * e;
        const float lp = ic2 + a2 * ic1 + a3 * e;
        ic1 = 2.0f * bp - ic1;
        ic2 = 2.0f * lp - ic2;
        return 1.0f * x + -k * bp + -1.0f * lp;
    }

    // The oldest slot is read before it is overwritten, so the output is the input from exactly
    // lookahead calls earlier, e.g. 66 at 44.1 kHz.
    float delay (int channel, float x)
    {
        if (lookahead == 0)
            return x;

        auto& ring = rings[static_cast<size_t> (channel)];
        auto& position = positions[static_cast<size_t> (channel)];
        const float out = ring[static_cast<size_t> (position)];
        ring[static_cast<size_t> (position)] = x;
        position = (position + 1) % lookahead;
        return out;
    }

    double fs = 44100.0;
    // One pair of integrator states per channel. A mono run uses only the first.
    std::array<std::pair<float, float>, 2> filterStates {};
    float k = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    bool filterOn = false;
    float blend = 0.0f;
    float detector = 0.0f, detectorAttack = 0.0f, detectorRelease = 0.0f;
    float gainDb = 0.0f;
    int holdCounter = 0;
    int lookahead = 0;
    std::vector<std::vector<float>> rings;
    std::vector<int> positions;
};

struct ModelCase
{
    const char* name;
    double sampleRate;
    int channels;
};

void PrintTo (const ModelCase& row, std::ostream* out)
{
    *out << row.name;
}

class KoGateAgainstModel : public ::testing::TestWithParam<ModelCase>
{
};

// The processor and the model each take a copy of the same input and must leave identical buffers
// and states.
TEST_P (KoGateAgainstModel, MatchesBitForBitWhileParametersMove)
{
    const auto [name, sampleRate, channels] = GetParam();
    const auto input = programme (channels, static_cast<int> (sampleRate * 4.0), sampleRate, 11);

    GateUnderTest gate;
    ModelGate model;
    // A fixed seed makes the parameter moves the same on every run.
    std::mt19937 rng (5);
    auto uniform = [&rng] (float low, float high) { return std::uniform_real_distribution<float> (low, high) (rng); };

    // The values are read back from the processor's tree, so the model uses the snapped values the
    // processor itself reads.
    auto settings = [&gate]
    {
        return ModelGate::Settings { gate.value ("threshold"), gate.value ("attack"), gate.value ("hold"),
                                     gate.value ("release"),   gate.value ("range"),  gate.value ("scHpf") };
    };

    gate.set ("threshold", -35.0f);
    gate.set ("scHpf", 120.0f);
    gate.prepare (sampleRate, 512);
    model.prepare (sampleRate, settings());

    auto processed = copyOf (input);
    auto expected = copyOf (input);
    float modelLowest = 0.0f;

    int start = 0;
    for (int block = 0; start < input.getNumSamples(); ++block)
    {
        // Every few blocks the settings move, the detector high-pass switching on and off among them.
        if (block % 9 == 0)
        {
            gate.set ("threshold", uniform (-60.0f, -10.0f));
            gate.set ("attack", uniform (0.01f, 5.0f));
            // Hold is set to 0 on every fourth of these blocks, range to 0 dB on every fifth, and
            // the filter to off on every even one, e.g. blocks 0, 18 and 36.
            gate.set ("hold", block % 4 == 0 ? 0.0f : uniform (0.0f, 60.0f));
            gate.set ("release", uniform (5.0f, 300.0f));
            gate.set ("range", block % 5 == 0 ? 0.0f : uniform (-80.0f, -3.0f));
            gate.set ("scHpf", block % 2 == 0 ? 20.0f : uniform (20.1f, 2000.0f));
        }

        // Host blocks of changing sizes, some larger than the prepared maximum.
        const int size = std::min (1 + (block * 97) % 700, input.getNumSamples() - start);
        juce::AudioBuffer<float> hostBlock (processed.getArrayOfWritePointers(), channels, start, size);
        juce::MidiBuffer midi;
        gate.processor.processBlock (hostBlock, midi);

        juce::AudioBuffer<float> modelBlock (expected.getArrayOfWritePointers(), channels, start, size);
        // The model handles each host block in calls of at most 512 samples, the prepared maximum,
        // with the same settings for each call.
        for (int sliceStart = 0; sliceStart < size; sliceStart += 512)
        {
            juce::AudioBuffer<float> slice (modelBlock.getArrayOfWritePointers(), channels, sliceStart,
                                            std::min (512, size - sliceStart));
            modelLowest = std::min (modelLowest, model.process (slice, settings()));
        }

        // The states are compared at every block boundary, so a divergence is reported with the
        // block where it first shows.
        ASSERT_EQ (gate.processor.getGateState(), model.state) << "block " << block;
        start += size;
    }

    for (int c = 0; c < channels; ++c)
        EXPECT_EQ (firstDifference (processed.getReadPointer (c), expected.getReadPointer (c), input.getNumSamples()),
                   -1)
            << "channel " << c;

    // The processor's recorded lowest gain in minGainDb[1] must equal the model's lowest gain over
    // all calls.
    EXPECT_EQ (gate.processor.minGainDb[1].load(), modelLowest);
}

// Stereo runs at three rates, plus a mono run in which only the left channel is processed.
INSTANTIATE_TEST_SUITE_P (Runs, KoGateAgainstModel,
                          ::testing::Values (ModelCase { "Stereo48k", 48000.0, 2 }, ModelCase { "Mono44k", 44100.0, 1 },
                                             ModelCase { "Stereo96k", 96000.0, 2 },
                                             ModelCase { "Stereo22k", 22050.0, 2 }),
                          [] (const auto& row) { return std::string (row.param.name); });

} // namespace
