// The tone analysis on signals whose figures are known, and the transform under it against
// the textbook sum.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "host/cli/measure.h"
#include "host/cli/measure_analysis.h"
#include "host/cli/measure_dft.h"

namespace tovik::cli {
namespace {

TEST(MeasureDft, AgreesWithTheDirectSumAtAnyLength) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-1.0, 1.0);
    for (const std::size_t n : {1u, 2u, 7u, 12u, 64u, 100u, 441u, 1024u}) {
        std::vector<double> x(n);
        for (auto& v : x) v = dist(rng);
        const auto got = realDft(x);
        ASSERT_EQ(got.size(), n / 2 + 1) << n;
        for (std::size_t k = 0; k < got.size(); ++k) {
            std::complex<double> want = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const double a = -2.0 * std::numbers::pi * static_cast<double>((k * i) % n) / static_cast<double>(n);
                want += x[i] * std::complex<double>(std::cos(a), std::sin(a));
            }
            EXPECT_LT(std::abs(got[k] - want), 1e-11 * static_cast<double>(n)) << "n " << n << " bin " << k;
        }
    }
}

struct Component {
    std::size_t bin;
    double amplitude;
    double phase;
};

std::vector<double> synth(std::size_t n, double dc, const std::vector<Component>& parts) {
    std::vector<double> y(n, dc);
    for (const auto& c : parts)
        for (std::size_t i = 0; i < n; ++i)
            y[i] += c.amplitude * std::sin(2.0 * std::numbers::pi * static_cast<double>((c.bin * i) % n) /
                                               static_cast<double>(n) + c.phase);
    return y;
}

double db(double ratio) { return 20.0 * std::log10(ratio); }

TEST(MeasureAnalysis, KnownTonesGiveTheirFigures) {
    const struct {
        const char* name;
        int rate;
        std::size_t n, cycles;
        double input, dc;
        std::vector<Component> parts;  // fundamental first
        std::size_t belowNyquist;                // harmonics from H2 on
        std::vector<double> harmonicAmplitudes;  // H2 on; the rest are silent
        double spurHz, spurAmplitude, audibleHz, audibleAmplitude;
    } cases[] = {
        // 1 kHz at 48 kHz with H2 at -40 dB, H3 at -60 dB and a spur at 2370 Hz, -90 dB.
        {"1 kHz", 48000, 4800, 100, 0.25, 0.01,
         {{100, 0.5, 0.3}, {200, 0.005, 1.0}, {300, 0.0005, -2.0}, {237, 0.5e-4 * 0.316227766, 0.0}},
         9, {0.005, 0.0005}, 2370.0, 0.5e-4 * 0.316227766, 2370.0, 0.5e-4 * 0.316227766},
        // 9 kHz at 44.1 kHz: H2 only below Nyquist; an alias at 17.1 kHz and a larger one at 21 kHz.
        {"9 kHz", 44100, 4410, 900, 1.0, 0.0,
         {{900, 0.8, 0.0}, {1800, 0.08, 0.5}, {1710, 0.008, 0.1}, {2100, 0.02, 2.0}},
         1, {0.08}, 21000.0, 0.02, 17100.0, 0.008},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto y = synth(c.n, c.dc, c.parts);
        const ToneFigures f = analyseTone(y, c.rate, c.cycles, c.input);
        const double a1 = c.parts[0].amplitude;
        EXPECT_NEAR(f.frequency, c.cycles * double(c.rate) / double(c.n), 1e-9);
        EXPECT_NEAR(f.gainDb, db(a1 / c.input), 1e-9);
        EXPECT_NEAR(f.outputDbfs, db(a1), 1e-9);
        double harmonicPower = 0.0;
        for (std::size_t i = 0; i < f.harmonics.size(); ++i) {
            const auto& h = f.harmonics[i];
            EXPECT_EQ(h.order, int(i) + 2);
            EXPECT_EQ(h.belowNyquist, i < c.belowNyquist) << h.order;
            if (i < c.harmonicAmplitudes.size()) {
                EXPECT_NEAR(h.levelDb, db(c.harmonicAmplitudes[i] / a1), 1e-6) << h.order;
                harmonicPower += c.harmonicAmplitudes[i] * c.harmonicAmplitudes[i];
            } else if (i < c.belowNyquist) {
                EXPECT_LT(h.levelDb, -200.0) << h.order;
            } else {
                EXPECT_TRUE(std::isnan(h.levelDb)) << h.order;
            }
        }
        double allPower = 0.0;
        for (std::size_t i = 1; i < c.parts.size(); ++i) allPower += c.parts[i].amplitude * c.parts[i].amplitude;
        EXPECT_NEAR(f.thdDb, 10.0 * std::log10(harmonicPower / (a1 * a1)), 1e-6);
        EXPECT_NEAR(f.thdPercent, 100.0 * std::sqrt(harmonicPower) / a1, 1e-6);
        EXPECT_NEAR(f.thdnDb, 10.0 * std::log10(allPower / (a1 * a1)), 1e-6);
        EXPECT_EQ(f.spurFrequency, c.spurHz);
        EXPECT_NEAR(f.spurDb, db(c.spurAmplitude / a1), 1e-6);
        EXPECT_NEAR(f.spurDbfs, db(c.spurAmplitude), 1e-6);
        EXPECT_EQ(f.audibleSpurFrequency, c.audibleHz);
        EXPECT_NEAR(f.audibleSpurDb, db(c.audibleAmplitude / a1), 1e-6);
        EXPECT_NEAR(f.dc, c.dc, 1e-12);
        EXPECT_NEAR(f.rmsDbfs, 10.0 * std::log10(c.dc * c.dc + (allPower + a1 * a1) / 2.0), 1e-9);
    }
}

TEST(MeasureAnalysis, APureToneHasNoDistortionAndAToneAboveHalfTheRateHasNoHarmonics) {
    const auto pure = analyseTone(synth(48000, 0.0, {{997, 0.25, 0.0}}), 48000, 997, 0.25);
    EXPECT_NEAR(pure.gainDb, 0.0, 1e-9);
    EXPECT_LT(pure.thdDb, -250.0);
    EXPECT_LT(pure.thdnDb, -250.0);
    EXPECT_LT(pure.spurDb, -250.0);
    EXPECT_LT(pure.dcDbfs, -250.0);
    EXPECT_NEAR(pure.peakDbfs, db(0.25), 1e-6);

    const auto high = analyseTone(synth(4800, 0.0, {{1300, 0.5, 0.0}}), 48000, 1300, 0.5);
    EXPECT_TRUE(std::isnan(high.thdDb));
    for (const auto& h : high.harmonics) EXPECT_FALSE(h.belowNyquist);
}

TEST(MeasurePlan, WholeCyclesInAtLeastATenthOfASecond) {
    const struct {
        double frequency;
        int rate;
        std::size_t frames, cycles;
    } cases[] = {
        {1000.0, 48000, 4800, 100},   // 10 Hz bins
        {997.0, 48000, 48000, 997},   // no common factor: a whole second
        {9000.0, 44100, 4410, 900},
        {20.4, 48000, 4800, 2},       // rounded to 20 Hz
    };
    for (const auto& c : cases) {
        const TonePlan p = planTone(c.frequency, -12.0, c.rate, 0.5);
        EXPECT_EQ(p.analysisFrames, c.frames) << c.frequency;
        EXPECT_EQ(p.cycles, c.cycles) << c.frequency;
        EXPECT_NEAR(p.amplitude, std::pow(10.0, -12.0 / 20.0), 1e-15);
        // Settling and tail as long as asked, not rounded up to the analysis period.
        EXPECT_EQ(p.settleFrames, std::size_t(std::ceil(c.rate * 0.5))) << c.frequency;
        EXPECT_GE(p.tailFrames, 24u) << c.frequency;
        EXPECT_LT(p.tailFrames, 100u) << c.frequency;
    }
}

// At a rate with a large prime factor a whole-Hz tone mostly completes whole cycles only in a
// second: the span is a tenth to a fifth of a second, the tone within 0.05 Hz of it.
TEST(MeasurePlan, APrimeRateKeepsTheSpanShort) {
    for (const double frequency : {1000.0, 997.0, 20.0, 19999.0}) {
        const TonePlan p = planTone(frequency, -12.0, 383999, 0.5);
        EXPECT_GE(p.analysisFrames, 38400u) << frequency;
        EXPECT_LE(p.analysisFrames, 76800u) << frequency;
        EXPECT_NEAR(p.frequency, frequency, 0.05) << frequency;
        EXPECT_DOUBLE_EQ(p.frequency, static_cast<double>(p.cycles) * 383999.0 / static_cast<double>(p.analysisFrames));
        EXPECT_EQ(p.settleFrames, 192000u) << frequency;
    }
    // The usual rates keep whole Hz, also where whole cycles take a second (71 Hz at 48 kHz).
    EXPECT_EQ(planTone(71.0, -12.0, 48000, 0.5).analysisFrames, 48000u);
    EXPECT_EQ(planTone(71.0, -12.0, 48000, 0.5).frequency, 71.0);
}

TEST(MeasurePlan, SweepFrequenciesSpanTheAudibleBandBelowNyquist) {
    const struct {
        int rate;
        double last;
    } cases[] = {{48000, 20000.0}, {44100, 20000.0}, {32000, 14000.0}};
    for (const auto& [rate, last] : cases) {
        const auto f = sweepFrequencies(rate);
        ASSERT_FALSE(f.empty());
        EXPECT_EQ(f.front(), 20.0);
        EXPECT_EQ(f.back(), last);
        for (std::size_t i = 1; i < f.size(); ++i) {
            EXPECT_GT(f[i], f[i - 1]);
            EXPECT_LT(f[i] / f[i - 1], 1.2);  // about a sixth of an octave apart
        }
        EXPECT_LT(f.back(), rate / 2.0);
    }
    const auto levels = sweepLevels();
    EXPECT_EQ(levels.front(), -60.0);
    EXPECT_EQ(levels.back(), 12.0);
    EXPECT_EQ(levels.size(), 73u);
}

}  // namespace
}  // namespace tovik::cli
