#pragma once

#include <cstdint>

namespace tovik {

inline constexpr int kFftSize = 4096;
inline constexpr int kFftBits = 12;
inline constexpr int kSpectrumBins = kFftSize / 2 + 1;  // DC .. Nyquist

struct Complex {
  double re;
  double im;
};
static_assert(sizeof(Complex) == 16);

// Entry i is i with its 12 low bits reversed.
void buildBitReverse(std::uint64_t (&table)[kFftSize]);
// Entry k = (cos a, sin a), a = k * (-2 pi) * (1/4096).
void buildTwiddles(Complex (&table)[kFftSize / 2]);
// Periodic Hann: 0.5 - 0.5 * cos(2 pi i / 4096).
void buildHannWindow(double (&table)[kFftSize]);

// In-place forward transform X_b = sum x_n e^(-2 pi i b n / 4096): iterative radix-2
// decimation in time. Its operation order defines the output bits.
void fft4096(Complex (&x)[kFftSize], const std::uint64_t (&bitReverse)[kFftSize],
             const Complex (&twiddles)[kFftSize / 2]);

}  // namespace tovik
