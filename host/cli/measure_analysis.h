// Figures of one steady tone taken from a whole number of its cycles: the transform then puts
// the tone, each harmonic and each alias of a harmonic exactly on a bin, with a rectangular
// window and no leakage, so every level is read from one bin without window corrections.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace tovik::cli {

struct HarmonicFigure {
    int order = 2;
    double frequency = 0.0;  // Hz
    bool belowNyquist = false;
    double levelDb = 0.0;    // relative to the fundamental; NaN when not below Nyquist
};

// Levels in dB. A level of nothing is -infinity; a ratio to a fundamental of nothing is NaN.
struct ToneFigures {
    double frequency = 0.0;       // Hz
    double inputDbfs = 0.0;       // the tone's peak level
    double outputDbfs = 0.0;      // the fundamental's peak level in the output
    double gainDb = 0.0;          // output fundamental against input tone
    double thdDb = 0.0;           // harmonics 2..10 below Nyquist against the fundamental (NaN: none)
    double thdPercent = 0.0;
    double thdnDb = 0.0;          // everything below Nyquist but DC and the fundamental
    double thdnPercent = 0.0;
    std::vector<HarmonicFigure> harmonics;  // orders 2..10
    double spurFrequency = 0.0;   // the largest component below Nyquist that is no harmonic
    double spurDb = 0.0;          // ... relative to the fundamental
    double spurDbfs = 0.0;        // ... as a peak level
    double audibleSpurFrequency = 0.0;  // the same up to 20 kHz, where aliases can be heard
    double audibleSpurDb = 0.0;
    double dc = 0.0;              // mean of the output
    double dcDbfs = 0.0;
    double peakDbfs = 0.0;        // largest output sample
    double rmsDbfs = 0.0;         // 20 log10 of the output's RMS (a full-scale sine reads -3.01)
};

inline constexpr double kAudibleLimitHz = 20000.0;

// y: the analysed output, `cycles` whole cycles of the tone; inputAmplitude: the tone's peak.
ToneFigures analyseTone(std::span<const double> y, int sampleRate, std::size_t cycles, double inputAmplitude);

}  // namespace tovik::cli
