/*
 * Synthesises the demo signal sample by sample. Small generators each make one kick, snare,
 * hi-hat, bass or pad sound as a vector, addAt mixes it into each channel at a beat position with
 * its own gain, and a final pass scales the mix to a fixed peak. A single Noise instance feeds
 * every snare and hat in the order they are made, so the loop order in synthesizeDemoSignal is
 * part of the output, and reordering it changes the samples. All sine and exponential values come
 * from math:: rather than <cmath>.
 */
#include "host/cli/demo_signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "dsp/math/coefficient_functions.h"

namespace tovik::cli {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBpm = 128.0;
constexpr int kBars = 4;
// A moment of silence before the first beat, as a song starts.
constexpr double kLeadIn = 0.1;

// The engine's own exp and sin throughout, not the C library's: the demo signal is then the
// same bits on every system, and so is every render of it.
constexpr double kLn2 = 0.6931471805599453;

// Equal temperament around note 69 at 440 Hz: note 57 gives exp(-ln 2) = 0.5, so 220 Hz.
double midiToHz(int note) { return 440.0 * math::exp(((note - 69) / 12.0) * kLn2); }

// Fixed-seed noise so the signal never changes between runs.
class Noise {
public:
    double next() {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        // The top 53 bits of the new state, scaled and shifted, give a value from -1 up to just
        // below 1.
        return static_cast<double>(state_ >> 11) * (2.0 / 9007199254740992.0) - 1.0;
    }

private:
    std::uint64_t state_ = 0x5eed;
};

struct Chord {
    int root;                 // bass note
    std::array<int, 3> tones; // chord notes
};

// Am - F - C - G
constexpr std::array<Chord, kBars> kProgression{{
    {33, {57, 60, 64}},
    {29, {57, 60, 65}},
    {36, {55, 60, 64}},
    {31, {55, 59, 62}},
}};

void addAt(std::vector<double>& ch, std::size_t start, const std::vector<double>& sound, double gain) {
    // Stops at the end of ch, so a sound that starts near the end of the signal is cut off rather
    // than written past it.
    for (std::size_t i = 0; i < sound.size() && start + i < ch.size(); ++i) ch[start + i] += gain * sound[i];
}

std::vector<double> kick(int sr) {
    std::vector<double> s(static_cast<std::size_t>(0.35 * sr));
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / sr;
        // Pitch falls from 150 Hz at t = 0 towards 45 Hz with a 30 ms time constant. Phase is
        // accumulated per sample because the frequency keeps changing, which sin(2πft) would not
        // follow.
        const double f = 45.0 + 105.0 * math::exp(-t / 0.03);
        phase += 2.0 * kPi * f / sr;
        s[i] = math::sin(phase) * math::exp(-t / 0.12);
    }
    return s;
}

std::vector<double> snare(int sr, Noise& noise) {
    std::vector<double> s(static_cast<std::size_t>(0.25 * sr));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / sr;
        s[i] = 0.6 * noise.next() * math::exp(-t / 0.06) + 0.5 * math::sin(2.0 * kPi * 185.0 * t) * math::exp(-t / 0.04);
    }
    return s;
}

std::vector<double> hat(int sr, Noise& noise) {
    std::vector<double> s(static_cast<std::size_t>(0.06 * sr));
    double previous = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / sr;
        const double n = noise.next();
        s[i] = (n - previous) * 0.5 * math::exp(-t / 0.015);  // first difference: keeps the highs
        previous = n;
    }
    return s;
}

// A plucked bass note: sine plus a little second and third harmonic.
std::vector<double> bassNote(int sr, double hz, double seconds) {
    std::vector<double> s(static_cast<std::size_t>(seconds * sr));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / sr;
        // Rises linearly over the first 4 ms so the note starts without a click, then decays with
        // a 0.25 s time constant.
        const double env = std::min(1.0, t / 0.004) * math::exp(-t / 0.25);
        const double w = 2.0 * kPi * hz * t;
        s[i] = env * (math::sin(w) + 0.35 * math::sin(2.0 * w) + 0.15 * math::sin(3.0 * w));
    }
    return s;
}

// A soft pad tone: five harmonics falling off as 1/k², slow attack and release.
std::vector<double> padNote(int sr, double hz, double seconds) {
    std::vector<double> s(static_cast<std::size_t>(seconds * sr));
    const double release = 0.15;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / sr;
        // The smallest of 1, an 80 ms attack ramp and a 150 ms ramp down that reaches 0 at the
        // note's end, so each pad fades out before the next bar's pad starts.
        const double env = std::min({1.0, t / 0.08, (seconds - t) / release});
        double v = 0.0;
        for (int k = 1; k <= 5; ++k) v += math::sin(2.0 * kPi * hz * k * t) / (k * k);
        s[i] = env * v;
    }
    return s;
}

}  // namespace

AudioData synthesizeDemoSignal(int sampleRate) {
    const double beat = 60.0 / kBpm;
    const double bar = 4.0 * beat;
    // At 48000 Hz: a beat is 0.46875 s, a bar 1.875 s, and (0.1 + 7.5) s × 48000 gives 364800
    // frames.
    const auto frames = static_cast<std::size_t>((kLeadIn + kBars * bar) * sampleRate);
    AudioData audio;
    audio.sampleRate = sampleRate;
    audio.channels.assign(2, std::vector<double>(frames, 0.0));
    auto& left = audio.channels[0];
    auto& right = audio.channels[1];
    // Converts seconds after the first beat into a frame index, counting the lead-in.
    auto at = [&](double seconds) { return static_cast<std::size_t>((kLeadIn + seconds) * sampleRate); };

    Noise noise;
    const auto kickSound = kick(sampleRate);
    for (int b = 0; b < kBars; ++b) {
        const double t0 = b * bar;
        const Chord& chord = kProgression[static_cast<std::size_t>(b)];
        for (int i = 0; i < 8; ++i) {  // eighth-note bass, octave jump on the off-beats
            // Odd eighths play the root 12 semitones up, so the first bar alternates between notes
            // 33 and 45.
            const int note = chord.root + (i % 2 == 1 ? 12 : 0);
            const auto sound = bassNote(sampleRate, midiToHz(note), beat * 0.5);
            addAt(left, at(t0 + i * beat * 0.5), sound, 0.45);
            addAt(right, at(t0 + i * beat * 0.5), sound, 0.45);
        }
        for (std::size_t n = 0; n < chord.tones.size(); ++n) {  // chord spread across the stereo field
            const auto sound = padNote(sampleRate, midiToHz(chord.tones[n]), bar);
            // n = 0, 1 and 2 give pan 0.25, 0.5 and 0.75, so the left gains are 0.135, 0.09 and
            // 0.045 and the right gains are the same values in reverse.
            const double pan = 0.25 + 0.25 * static_cast<double>(n);
            addAt(left, at(t0), sound, 0.18 * (1.0 - pan));
            addAt(right, at(t0), sound, 0.18 * pan);
        }
        for (int q = 0; q < 4; ++q) {
            const double tq = t0 + q * beat;
            // The kick falls on beats 1 and 3 and the snare on beats 2 and 4; each snare is made
            // anew so that it draws fresh noise.
            if (q % 2 == 0) {
                addAt(left, at(tq), kickSound, 0.8);
                addAt(right, at(tq), kickSound, 0.8);
            } else {
                const auto s = snare(sampleRate, noise);
                addAt(left, at(tq), s, 0.5);
                addAt(right, at(tq), s, 0.45);
            }
        }
        for (int e = 0; e < 8; ++e) {
            const auto h = hat(sampleRate, noise);
            addAt(left, at(t0 + e * beat * 0.5), h, 0.12);
            addAt(right, at(t0 + e * beat * 0.5), h, 0.25);
        }
    }

    double peak = 0.0;
    for (const auto& ch : audio.channels)
        for (double v : ch) peak = std::max(peak, std::abs(v));
    // Brings the highest absolute sample to 0.5, about -6 dBFS; an all-zero mix keeps a gain of 1.
    const double gain = peak > 0.0 ? 0.5 / peak : 1.0;
    for (auto& ch : audio.channels)
        for (double& v : ch) v *= gain;
    return audio;
}

}  // namespace tovik::cli
