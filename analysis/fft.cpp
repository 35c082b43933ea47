/*
 * Builds the fixed tables of the 4096-point transform and runs it in place: a bit-reversal
 * permutation first, then twelve butterfly stages from length 2 up to 4096, each stage reading its
 * twiddles from the half-size table at index k times 4096/len.
 */
#include "analysis/fft.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace tovik {

void buildBitReverse(std::uint64_t (&table)[kFftSize]) {
  for (std::uint64_t i = 0; i < kFftSize; ++i) {
    std::uint64_t reversed = 0;
    for (int bit = 0; bit < kFftBits; ++bit) reversed |= ((i >> bit) & 1) << (kFftBits - 1 - bit);
    table[i] = reversed;
  }
}

void buildTwiddles(Complex (&table)[kFftSize / 2]) {
  for (int k = 0; k < kFftSize / 2; ++k) {
    const double angle = static_cast<double>(k) * (-2.0 * std::numbers::pi) * (1.0 / kFftSize);
    table[k] = {std::cos(angle), std::sin(angle)};
  }
}

void buildHannWindow(double (&table)[kFftSize]) {
  for (int i = 0; i < kFftSize; ++i) {
    table[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / kFftSize);
  }
}

void fft4096(Complex (&x)[kFftSize], const std::uint64_t (&bitReverse)[kFftSize],
             const Complex (&twiddles)[kFftSize / 2]) {
  for (std::uint64_t i = 0; i < kFftSize; ++i) {
    // Swapping only when i is below its reverse exchanges each pair once; palindromic indices such
    // as 0 stay put.
    if (i < bitReverse[i]) std::swap(x[i], x[bitReverse[i]]);
  }
  for (int len = 2; len <= kFftSize; len <<= 1) {
    const int half = len / 2;
    // For example, at len 8 the stride is 512, so k = 1 uses the twiddle at angle -2 pi / 8.
    const int stride = kFftSize / len;
    for (int j = 0; j < kFftSize; j += len) {
      for (int k = 0; k < half; ++k) {
        const Complex w = twiddles[k * stride];
        Complex& a = x[j + k];
        Complex& b = x[j + k + half];
        // t = w * b
        const double tRe = w.re * b.re - w.im * b.im;
        const double tIm = w.re * b.im + w.im * b.re;
        b = {a.re - tRe, a.im - tIm};
        a = {a.re + tRe, a.im + tIm};
      }
    }
  }
}

}  // namespace tovik
