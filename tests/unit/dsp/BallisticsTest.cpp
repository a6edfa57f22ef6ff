/*
 * Tests the envelope follower Ballistics. Each step moves its state toward the target as target +
 * coef * (state - target). It uses the attack or the release coefficient depending on whether the
 * target lies above or below the state, and on the attackWhenFalling flag. Most tests build an
 * envelope through makeEnvelope, which sets the public fields and then derives the coefficients.
 * prepare and setTimes are checked against that same route. Other tests cover the time constant,
 * the direction rule, zero times, recovery from non-finite state, and the templated step that
 * leaves the stored state alone.
 */
#include "core/dsp/Ballistics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using ko::core::Ballistics;

// e^-1 is the share of a step still left after one time constant, so 1 - oneOverE (about 0.632) is
// what the envelope should have covered by then.
const float oneOverE = static_cast<float> (std::exp (-1.0));

// updateCoefficients is called after every field is set, because the coefficients are derived from
// sampleRate and both times and would otherwise stay as they were.
Ballistics makeEnvelope (double sampleRate, float attackMs, float releaseMs, bool attackWhenFalling)
{
    Ballistics b;
    b.sampleRate = sampleRate;
    b.attackWhenFalling = attackWhenFalling;
    b.attackMs = attackMs;
    b.releaseMs = releaseMs;
    b.updateCoefficients();
    return b;
}

TEST (Ballistics, DefaultsHoldNoCoefficientsUntilUpdated)
{
    Ballistics b;
    EXPECT_EQ (b.sampleRate, 44100.0);
    EXPECT_EQ (b.attackMs, 10.0f);
    EXPECT_EQ (b.releaseMs, 100.0f);
    EXPECT_EQ (b.attackCoef, 0.0f);
    EXPECT_EQ (b.releaseCoef, 0.0f);
    EXPECT_EQ (b.state, 0.0f);
    EXPECT_FALSE (b.attackWhenFalling);

    // Without coefficients every step lands on its target.
    EXPECT_EQ (b.process (0.75f), 0.75f);
    EXPECT_EQ (b.process (-3.5f), -3.5f);
}

TEST (Ballistics, CoefficientOfTenMillisecondsAt48kHz)
{
    // Each coefficient is exp(-1 / samples) with samples = ms * rate / 1000, so 10 ms gives 480
    // samples and 100 ms gives 4800 at 48 kHz.
    const auto b = makeEnvelope (48000.0, 10.0f, 100.0f, false);
    EXPECT_NEAR (b.attackCoef, 0.99791884f, 1.0e-7f);  // exp (-1/480)
    EXPECT_NEAR (b.releaseCoef, 0.99979169f, 1.0e-7f); // exp (-1/4800)
}

// A step reaches 1 - 1/e of its height after the time constant, on the attack and the release side.
struct TimeConstantCase
{
    double sampleRate;
    float timeMs;
    bool attackWhenFalling;
    // The start state and the held target; which one is larger decides rising or falling, and so
    // which coefficient applies.
    float from;
    float to;
    int steps;       // timeMs * sampleRate / 1000
    float tolerance; // single-precision coefficients drift further over longer times
};

// gtest prints a failing parameter through this overload, showing its values instead of raw bytes.
void PrintTo (const TimeConstantCase& c, std::ostream* os)
{
    *os << c.timeMs << " ms at " << c.sampleRate << " Hz, " << c.from << " -> " << c.to
        << (c.attackWhenFalling ? ", attack when falling" : ", attack when rising");
}

class BallisticsTimeConstant : public ::testing::TestWithParam<TimeConstantCase>
{
};

TEST_P (BallisticsTimeConstant, StepCoversOneMinusOneOverEInOneTimeConstant)
{
    const auto& c = GetParam();
    const bool rising = c.to > c.from;
    // Rising uses the attack side unless attackWhenFalling is set, which hands the attack side to
    // falling instead. For example, the second case falls from 1 to 0 with the flag set, so it
    // tunes the attack time.
    const bool usesAttack = c.attackWhenFalling ? !rising : rising;

    // The other time is far longer, so a wrong choice of coefficient cannot pass.
    const float other = c.timeMs * 50.0f;
    // Only the side under test gets timeMs; the other side gets 50 times as long.
    auto b =
        makeEnvelope (c.sampleRate, usesAttack ? c.timeMs : other, usesAttack ? other : c.timeMs, c.attackWhenFalling);
    // Starting the state at from makes the first process call the first sample of the step
    // response.
    b.state = c.from;

    float out = c.from;
    // After timeMs * rate / 1000 steps, coef^steps = exp(-1) of the height is still left.
    for (int i = 0; i < c.steps; ++i)
        out = b.process (c.to);

    // Progress normalised to the step height: for 1 -> 0 after 480 steps, out is about 0.368 and
    // covered is (0.368 - 1) / (0 - 1) = 0.632.
    const float covered = (out - c.from) / (c.to - c.from);
    EXPECT_NEAR (covered, 1.0f - oneOverE, c.tolerance);
    // process returns the new state, so the last output must equal the stored state.
    EXPECT_EQ (out, b.state);
}

// The 1000 ms case runs 96000 steps with a float coefficient very close to 1, which is why its
// tolerance is the widest.
INSTANTIATE_TEST_SUITE_P (Times, BallisticsTimeConstant,
                          ::testing::Values (TimeConstantCase { 48000.0, 10.0f, false, 0.0f, 1.0f, 480, 2.0e-5f },
                                             TimeConstantCase { 48000.0, 10.0f, true, 1.0f, 0.0f, 480, 2.0e-5f },
                                             TimeConstantCase { 48000.0, 100.0f, false, 1.0f, 0.0f, 4800, 1.0e-4f },
                                             TimeConstantCase { 44100.0, 100.0f, true, -20.0f, 0.0f, 4410, 1.0e-4f },
                                             TimeConstantCase { 48000.0, 0.5f, true, 0.0f, -30.0f, 24, 2.0e-5f },
                                             TimeConstantCase { 96000.0, 2.0f, false, -80.0f, 0.0f, 192, 2.0e-5f },
                                             TimeConstantCase { 96000.0, 1000.0f, false, 0.5f, 0.25f, 96000,
                                                                2.0e-3f }));

// Which coefficient a step uses, read back from the step it took.
struct DirectionCase
{
    bool attackWhenFalling;
    float state;
    float target;
    // Whether the step should have used attackCoef rather than releaseCoef.
    bool expectAttack;
};

void PrintTo (const DirectionCase& c, std::ostream* os)
{
    *os << "state " << c.state << " target " << c.target
        << (c.attackWhenFalling ? ", attack when falling" : ", attack when rising");
}

class BallisticsDirection : public ::testing::TestWithParam<DirectionCase>
{
};

TEST_P (BallisticsDirection, ChoosesTheCoefficientByDirection)
{
    const auto& c = GetParam();
    // An attack of 1 ms against a release of 100 ms gives coefficients far enough apart that a
    // single step shows which one was used.
    auto b = makeEnvelope (48000.0, 1.0f, 100.0f, c.attackWhenFalling);
    b.state = c.state;

    const float coef = c.expectAttack ? b.attackCoef : b.releaseCoef;
    // One step of the recurrence: from state 0 toward target 1 it gives 1 - coef, the share
    // covered in one sample.
    const float expected = c.target + coef * (c.state - c.target);
    // EXPECT_EQ demands a bit-exact match, so process must compute in this same form and order.
    EXPECT_EQ (b.process (c.target), expected);
}

INSTANTIATE_TEST_SUITE_P (
    Rules, BallisticsDirection,
    ::testing::Values (DirectionCase { false, 0.0f, 1.0f, true }, DirectionCase { false, 1.0f, 0.0f, false },
                       DirectionCase { true, 0.0f, -6.0f, true }, DirectionCase { true, -6.0f, 0.0f, false },
                       DirectionCase { false, -0.5f, -0.25f, true }, DirectionCase { true, -0.25f, -0.5f, true }));

TEST (Ballistics, EqualTargetLeavesTheStateExactly)
{
    for (const bool attackWhenFalling : { false, true })
    {
        auto b = makeEnvelope (48000.0, 1.0f, 100.0f, attackWhenFalling);
        b.state = -12.345f;
        // With the state equal to the target, coef * 0 adds nothing, so the state stays exact
        // whichever coefficient is picked.
        EXPECT_EQ (b.process (-12.345f), -12.345f);
    }
}

TEST (Ballistics, ZeroTimeOrZeroRateJumpsToTheTarget)
{
    struct Case
    {
        double sampleRate;
        float attackMs;
        float releaseMs;
        bool attackZero;
        bool releaseZero;
    };

    // A zero time zeroes only its own coefficient; negative times, or a zero sample rate, zero
    // both.
    const Case cases[] = { { 48000.0, 0.0f, 50.0f, true, false },
                           { 48000.0, 5.0f, 0.0f, false, true },
                           { 48000.0, -1.0f, -1.0f, true, true },
                           { 0.0, 10.0f, 100.0f, true, true } };

    for (const auto& c : cases)
    {
        auto b = makeEnvelope (c.sampleRate, c.attackMs, c.releaseMs, false);
        EXPECT_EQ (b.attackCoef == 0.0f, c.attackZero);
        EXPECT_EQ (b.releaseCoef == 0.0f, c.releaseZero);

        b.state = 0.25f;
        // 0.25 -> 0.875 is rising and uses attack, since the flag is false. A zero coefficient
        // lands on the target; otherwise the step falls short of it.
        const float rise = b.process (0.875f);
        if (c.attackZero)
            EXPECT_EQ (rise, 0.875f);
        else
            EXPECT_LT (rise, 0.875f);

        // From wherever the rise ended down to 0.125 is falling, so this step uses the release
        // coefficient.
        const float fall = b.process (0.125f);
        if (c.releaseZero)
            EXPECT_EQ (fall, 0.125f);
        else
            EXPECT_GT (fall, 0.125f);
    }
}

TEST (Ballistics, ResetIfNonFiniteRestoresTheStartValueOnly)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nonFinite[] = { std::numeric_limits<float>::quiet_NaN(), inf, -inf };

    for (const float bad : nonFinite)
    {
        auto b = makeEnvelope (48000.0, 1.0f, 10.0f, false);
        b.state = bad;
        // The return value says whether the state had to be replaced, and the argument is the
        // value it is replaced with.
        EXPECT_TRUE (b.resetIfNonFinite (-80.0f));
        EXPECT_EQ (b.state, -80.0f);

        b.state = bad;
        // Without an argument, the state is reset to 0.
        EXPECT_TRUE (b.resetIfNonFinite());
        EXPECT_EQ (b.state, 0.0f);
    }

    // The extreme magnitudes, a subnormal and negative zero are all finite and must come through
    // untouched. signbit catches a -0.0 turned into +0.0, which EXPECT_EQ alone would miss.
    const float finite[] = { 0.0f, -0.0f, 3.0e38f, -3.0e38f, 1.0e-42f, -80.0f };

    for (const float good : finite)
    {
        Ballistics b;
        b.state = good;
        EXPECT_FALSE (b.resetIfNonFinite (5.0f));
        EXPECT_EQ (std::signbit (b.state), std::signbit (good));
        EXPECT_EQ (b.state, good);
    }
}

TEST (Ballistics, OneNonFiniteTargetSticksUntilReset)
{
    auto b = makeEnvelope (48000.0, 1.0f, 50.0f, true);
    // An infinite target leaves the state infinite, and later finite targets do not bring it back.
    b.process (std::numeric_limits<float>::infinity());

    for (int i = 0; i < 1000; ++i)
        b.process (-6.0f);

    EXPECT_FALSE (std::isfinite (b.state));
    // After the reset to 0, the move toward -6 is falling with attackWhenFalling set, so it uses
    // the 1 ms attack: 48 samples at 48 kHz is one time constant.
    EXPECT_TRUE (b.resetIfNonFinite());

    for (int i = 0; i < 48; ++i)
        b.process (-6.0f);

    EXPECT_NEAR (b.state, -6.0f * (1.0f - oneOverE), 1.0e-4f);
}

TEST (Ballistics, PrepareSetsDirectionTimesCoefficientsAndState)
{
    for (const bool attackWhenFalling : { false, true })
    {
        Ballistics b;
        // Every field starts opposite to, or away from, what prepare should write, so each check
        // shows that prepare really wrote it.
        b.attackWhenFalling = !attackWhenFalling;
        b.attackCoef = 0.25f;
        b.releaseCoef = 0.5f;
        b.state = 7.0f;

        const auto attackWhen = attackWhenFalling ? Ballistics::AttackWhen::falling : Ballistics::AttackWhen::rising;
        // The arguments are the rate, the direction, the attack and release times in ms, and the
        // start state.
        b.prepare (48000.0, attackWhen, 2.5f, 80.0f, -3.0f);
        // The reference comes from the makeEnvelope route, so prepare must derive its coefficients
        // exactly as updateCoefficients does.
        const auto expected = makeEnvelope (48000.0, 2.5f, 80.0f, attackWhenFalling);

        EXPECT_EQ (b.sampleRate, 48000.0);
        EXPECT_EQ (b.attackWhenFalling, attackWhenFalling);
        EXPECT_EQ (b.attackMs, 2.5f);
        EXPECT_EQ (b.releaseMs, 80.0f);
        EXPECT_EQ (b.attackCoef, expected.attackCoef);
        EXPECT_EQ (b.releaseCoef, expected.releaseCoef);
        EXPECT_EQ (b.state, -3.0f);
    }
}

TEST (Ballistics, SetTimesRecomputesTheCoefficientsOnlyWhenATimeChanged)
{
    Ballistics b;
    b.prepare (44100.0, Ballistics::AttackWhen::falling, 5.0f, 100.0f, -4.0f);

    // Unchanged times keep the coefficients as they are (a marked value shows they were not redone).
    b.attackCoef = 0.25f;
    b.setTimes (5.0f, 100.0f);
    EXPECT_EQ (b.attackCoef, 0.25f);

    // Changing only the release time also restores the marked attack coefficient, so both
    // coefficients are recomputed together.
    b.setTimes (5.0f, 120.0f);
    EXPECT_EQ (b.releaseMs, 120.0f);
    EXPECT_EQ (b.attackCoef, makeEnvelope (44100.0, 5.0f, 120.0f, true).attackCoef);
    EXPECT_EQ (b.releaseCoef, makeEnvelope (44100.0, 5.0f, 120.0f, true).releaseCoef);

    b.setTimes (1.0f, 120.0f);
    EXPECT_EQ (b.attackMs, 1.0f);
    EXPECT_EQ (b.attackCoef, makeEnvelope (44100.0, 1.0f, 120.0f, true).attackCoef);
    EXPECT_EQ (b.releaseCoef, makeEnvelope (44100.0, 1.0f, 120.0f, true).releaseCoef);

    // The state and the direction are the caller's.
    EXPECT_EQ (b.state, -4.0f);
    EXPECT_TRUE (b.attackWhenFalling);
}

TEST (Ballistics, AStepWithAFixedDirectionIsProcessAndLeavesTheEnvelopeAlone)
{
    for (const bool attackWhenFalling : { false, true })
    {
        auto b = makeEnvelope (48000.0, 3.0f, 70.0f, attackWhenFalling);
        b.state = -6.0f;
        // A copy that step<> is run on, with the state passed in and returned by hand; step must
        // not write the copy's stored state.
        auto stepped = b;
        float state = b.state;

        for (int i = 0; i < 500; ++i)
        {
            // Targets above, below and equal to the state.
            const float target = i % 7 == 0 ? state : -12.0f + 10.0f * std::sin (0.05f * static_cast<float> (i));
            // The template argument fixes the direction at compile time, chosen to match the
            // runtime flag so the result can be compared with process.
            state = attackWhenFalling ? stepped.step<true> (state, target) : stepped.step<false> (state, target);
            EXPECT_EQ (state, b.process (target)) << i;
        }

        // After 500 steps, the copy's own state still holds its start value.
        EXPECT_EQ (stepped.state, -6.0f);
    }
}

} // namespace
