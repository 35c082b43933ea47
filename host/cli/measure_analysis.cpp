/*
 * Derives one tone's figures from its output samples. realDft supplies bins 0..N/2, and each is
 * read as a squared peak amplitude. The fundamental sits in bin `cycles` and harmonic h in bin
 * h·cycles, so every level is a ratio of single bins. A second pass over the bins sums everything
 * except DC and the fundamental for THD+N, and finds the largest non-harmonic bin, both overall
 * and up to kAudibleLimitHz. A last pass over the samples gives DC, peak and RMS.
 */
#include "host/cli/measure_analysis.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "host/cli/measure_dft.h"

namespace tovik::cli {
namespace {

constexpr int kHighestHarmonic = 10;

double amplitudeDb(double a) { return 20.0 * std::log10(a); }  // 0 gives -inf

double powerRatioDb(double p, double ref) {
    return ref > 0.0 ? 10.0 * std::log10(p / ref) : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

ToneFigures analyseTone(std::span<const double> y, int sampleRate, std::size_t cycles, double inputAmplitude) {
    const std::size_t n = y.size();
    const auto spectrum = realDft(y);
    // For example, 48000 Hz over n = 4800 samples gives 10 Hz per bin, so cycles = 100 puts the
    // tone at 1 kHz.
    const double binHz = static_cast<double>(sampleRate) / static_cast<double>(n);
    // Bins strictly below Nyquist; a component exactly at Nyquist has no defined level.
    const std::size_t lastBin = (n - 1) / 2;
    // Peak amplitude of the sine in bin k, squared (the bin holds half of it).
    auto power = [&](std::size_t k) {
        // The factor 2 restores the half held in the mirrored negative-frequency bin, and dividing
        // by n undoes the unscaled sum. A full-scale sine gives |X| = n/2, so a = 1, which is 0
        // dBFS.
        const double a = 2.0 * std::abs(spectrum[k]) / static_cast<double>(n);
        return a * a;
    };

    ToneFigures f;
    f.frequency = static_cast<double>(cycles) * binHz;
    f.inputDbfs = amplitudeDb(inputAmplitude);
    // A tone at or past Nyquist gets fundamental 0, so outputDbfs is -inf and powerRatioDb turns
    // every ratio to it into NaN.
    const double fundamental = cycles <= lastBin ? power(cycles) : 0.0;
    f.outputDbfs = 10.0 * std::log10(fundamental);
    f.gainDb = f.outputDbfs - f.inputDbfs;

    double harmonicPower = 0.0;
    bool anyHarmonic = false;
    for (int order = 2; order <= kHighestHarmonic; ++order) {
        HarmonicFigure h;
        h.order = order;
        h.frequency = f.frequency * order;
        // With cycles 100 and n 4800, lastBin is 2399, so H10 at bin 1000 is still counted. With
        // cycles 300, H8 at bin 2400 and above are not counted.
        const std::size_t bin = cycles * static_cast<std::size_t>(order);
        h.belowNyquist = bin <= lastBin;
        h.levelDb = std::numeric_limits<double>::quiet_NaN();
        if (h.belowNyquist) {
            anyHarmonic = true;
            harmonicPower += power(bin);
            h.levelDb = powerRatioDb(power(bin), fundamental);
        }
        f.harmonics.push_back(h);
    }
    f.thdDb = anyHarmonic ? powerRatioDb(harmonicPower, fundamental) : std::numeric_limits<double>::quiet_NaN();
    // Without any harmonic below Nyquist, the percentage copies the NaN of thdDb.
    f.thdPercent = anyHarmonic ? 100.0 * std::sqrt(harmonicPower / fundamental) : f.thdDb;

    double rest = 0.0;
    double spur = -1.0;
    std::size_t spurBin = 0;
    double audibleSpur = -1.0;
    std::size_t audibleSpurBin = 0;
    // Bins that are multiples of `cycles` go into THD+N but are harmonics, so they are never taken
    // as the spur. A spur starting at -1 accepts even an all-zero bin, so spurBin stays 0 only
    // when no other bin exists, as with cycles 1.
    for (std::size_t k = 1; k <= lastBin; ++k) {
        if (k == cycles) continue;
        const double p = power(k);
        rest += p;
        if (k % cycles == 0) continue;
        if (p > spur) {
            spur = p;
            spurBin = k;
        }
        if (p > audibleSpur && static_cast<double>(k) * binHz <= kAudibleLimitHz) {
            audibleSpur = p;
            audibleSpurBin = k;
        }
    }
    f.thdnDb = powerRatioDb(rest, fundamental);
    f.thdnPercent = 100.0 * std::sqrt(rest / fundamental);
    if (spurBin != 0) {
        f.spurFrequency = static_cast<double>(spurBin) * binHz;
        f.spurDb = powerRatioDb(spur, fundamental);
        f.spurDbfs = 10.0 * std::log10(spur);
    } else {
        f.spurDb = f.spurDbfs = std::numeric_limits<double>::quiet_NaN();
    }
    // This is 0 Hz when no bin qualified; audibleSpurDb is then NaN.
    f.audibleSpurFrequency = static_cast<double>(audibleSpurBin) * binHz;
    f.audibleSpurDb = audibleSpurBin != 0 ? powerRatioDb(audibleSpur, fundamental)
                                          : std::numeric_limits<double>::quiet_NaN();

    double sum = 0.0;
    double squares = 0.0;
    double peak = 0.0;
    for (const double v : y) {
        sum += v;
        squares += v * v;
        peak = std::max(peak, std::abs(v));
    }
    f.dc = sum / static_cast<double>(n);
    f.dcDbfs = amplitudeDb(std::abs(f.dc));
    f.peakDbfs = amplitudeDb(peak);
    // This is 10 log10 of the mean square, which equals 20 log10 of the RMS.
    f.rmsDbfs = 10.0 * std::log10(squares / static_cast<double>(n));
    return f;
}

}  // namespace tovik::cli
