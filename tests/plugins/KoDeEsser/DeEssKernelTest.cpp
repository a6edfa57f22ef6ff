// The de-esser's per-sample kernel on its own: the detector it steps inside the band split, the
// curve's targets, the gain envelope it steps a stretch behind, and the output, against the same
// steps written out sample by sample. The plain and SSE versions must round exactly as those
// steps, apart from the fast level and gain conversions, which stand for log10 and pow within
// 1e-4 dB; the AVX2 version's smoothers round once per step, so they are held to a rounding. How a
// block is cut must never change a result.

#include "core/dsp/Decibels.h"
#include "core/dsp/GainComputer.h"
#include "core/dsp/simd/SimdLevel.h"
#include "plugins/KoDeEsser/BandSplitter.h"
#include "plugins/KoDeEsser/DeEssKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace ko::plugins::kodeesser;

constexpr double rate = 48000.0;

float coefficient (double milliseconds)
{
    return static_cast<float> (std::exp (-1.0 / (milliseconds * 0.001 * rate)));
}

/** A splitter, its two smoothers and the work space, run through the kernel block by block. */
struct KernelRun
{
    explicit KernelRun (int length)
        : work (4 * static_cast<size_t> (length))
        , meanSquare (static_cast<size_t> (length))
        , gains (static_cast<size_t> (length))
        , weights (static_cast<size_t> (length), 1.0f)
        , capacity (length)
    {
        splitter.prepare (rate);
        splitter.setFrequency (5000.0f);
    }

    /** Processes left and right (null for mono) in place, in blocks of blockSize; returns the
        lowest gain and leaves each sample's detector state in detectorStates. */
    float run (std::vector<float>& left, std::vector<float>* right, int blockSize, float thresholdDb, float rangeDb)
    {
        const int n = static_cast<int> (left.size());
        float lowest = 0.0f;
        detectorStates.assign (left.size(), 0.0f);

        for (int start = 0; start < n; start += blockSize)
        {
            const int count = std::min (blockSize, n - start);
            float* const l = left.data() + start;
            float* const r = right != nullptr ? right->data() + start : nullptr;
            float* const w = work.data();

            DeEssBlock block { splitter.loadBank (r != nullptr),
                               l,
                               r != nullptr ? r : l,
                               l,
                               r,
                               count,
                               { w, w + capacity, w + 2 * capacity, w + 3 * capacity },
                               meanSquare.data(),
                               gains.data(),
                               weights.data(),
                               detector,
                               envelope,
                               thresholdDb,
                               rangeDb,
                               0.0f };

            lowest = std::min (lowest, deEssKernels().deEss (block));
            splitter.storeBank (block.bank, r != nullptr);
            detector = block.detector;
            envelope = block.envelope;
            std::copy_n (meanSquare.begin(), count, detectorStates.begin() + start);
        }

        return lowest;
    }

    BandSplitter splitter;
    Smoother detector { 0.0f, coefficient (0.5), coefficient (60.0) };
    Smoother envelope { 0.0f, coefficient (0.5), coefficient (60.0) };
    std::vector<float> work, meanSquare, gains, weights, detectorStates;
    int capacity;
};

/** Bursts of noise and quiet stretches, so that the detector and the gain both rise and fall. */
std::vector<float> bursts (int n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> samples (static_cast<size_t> (n));

    for (int i = 0; i < n; ++i)
        samples[static_cast<size_t> (i)] = ((i / 150) % 2 == 0 ? 0.5f : 0.005f) * noise (rng);

    return samples;
}

bool roundsOnce()
{
    return ko::core::simd::activeLevel() == ko::core::simd::Level::avx2;
}

TEST (KoDeEsserKernel, FollowsItsStepsSampleBySample)
{
    const int n = 1500;
    const float thresholdDb = -30.0f, rangeDb = 12.0f;

    for (const bool stereo : { true, false })
    {
        auto left = bursts (n, 3), right = bursts (n, 4);
        const auto inLeft = left, inRight = right;

        KernelRun kernel (256);
        kernel.run (left, stereo ? &right : nullptr, 256, thresholdDb, rangeDb);

        // The same steps one sample after another: the filters' own processSample, LevelDetector's
        // and Ballistics' steps, GainComputer's curve and the exact conversions.
        BandSplitter reference;
        reference.prepare (rate);
        reference.setFrequency (5000.0f);
        const ko::core::GainComputer curve { thresholdDb, curveRatio, curveKneeDb };
        const float attack = coefficient (0.5), release = coefficient (60.0);
        float meanSquare = 0.0f, gainDb = 0.0f;

        for (int i = 0; i < n; ++i)
        {
            const auto at = static_cast<size_t> (i);
            const float x = inLeft[at], y = stereo ? inRight[at] : x;
            const float lowL = reference.lowPass2.processSample (0, reference.lowPass1.processSample (0, x));
            const float highL = reference.highPass2.processSample (0, reference.highPass1.processSample (0, x));
            const float lowR =
                stereo ? reference.lowPass2.processSample (1, reference.lowPass1.processSample (1, y)) : lowL;
            const float highR =
                stereo ? reference.highPass2.processSample (1, reference.highPass1.processSample (1, y)) : highL;

            const float target = (highL * highL + highR * highR) * 0.5f;
            meanSquare = target + (target > meanSquare ? attack : release) * (meanSquare - target);

            const float level = std::sqrt (std::max (meanSquare, 0.0f));
            const float wanted = std::max (-rangeDb, curve.gainDb (ko::core::decibels::fromLevel (level)));
            gainDb = wanted + (wanted < gainDb ? attack : release) * (gainDb - wanted);
            const float gain = ko::core::decibels::toGain (gainDb);

            SCOPED_TRACE (i);

            if (roundsOnce())
            {
                ASSERT_NEAR (kernel.detectorStates[at], meanSquare, 1.0e-4 * meanSquare + 1.0e-12);
            }
            else
            {
                ASSERT_EQ (kernel.detectorStates[at], meanSquare);
            }

            // The fast conversions stay within 1e-4 dB each; the gain moves by less than that.
            const float tolerance = 3.0e-5f * (std::abs (highL) + std::abs (highR)) + 1.0e-6f;
            ASSERT_NEAR (left[at], gain * highL + lowL, tolerance);

            if (stereo)
            {
                ASSERT_NEAR (right[at], gain * highR + lowR, tolerance);
            }
        }
    }
}

TEST (KoDeEsserKernel, HowTheBlockIsCutChangesNothing)
{
    const int n = 2000;
    auto whole = bursts (n, 7), wholeRight = bursts (n, 8);
    auto cut = whole, cutRight = wholeRight;

    KernelRun once (n), inPieces (n);
    const float lowest = once.run (whole, &wholeRight, n, -35.0f, 18.0f);

    // Blocks that end inside, at and across the kernel's stretches, one sample long among them.
    float lowestInPieces = 0.0f;
    int start = 0;

    for (const int size : { 1, 31, 32, 33, 97, 256, 5, 1000, 545 })
    {
        std::vector<float> l (cut.begin() + start, cut.begin() + start + size);
        std::vector<float> r (cutRight.begin() + start, cutRight.begin() + start + size);
        lowestInPieces = std::min (lowestInPieces, inPieces.run (l, &r, size, -35.0f, 18.0f));
        std::copy (l.begin(), l.end(), cut.begin() + start);
        std::copy (r.begin(), r.end(), cutRight.begin() + start);
        start += size;
    }

    ASSERT_EQ (start, n);
    EXPECT_EQ (whole, cut);
    EXPECT_EQ (wholeRight, cutRight);
    EXPECT_EQ (lowest, lowestInPieces);
    EXPECT_LT (lowest, -3.0f); // it did reduce
}

} // namespace
