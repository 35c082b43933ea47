// The discrete Fourier transform of a real signal of any length, for tone measurements whose
// analysis length holds a whole number of the tone's cycles (so it is rarely a power of two).
#pragma once

#include <complex>
#include <span>
#include <vector>

namespace tovik::cli {

// X[k] = sum over n of x[n] e^(-2 pi i k n / N), for k = 0 .. N/2 (the bins up to Nyquist).
// Power-of-two lengths use a radix-2 transform; other lengths the chirp-z form built on it.
std::vector<std::complex<double>> realDft(std::span<const double> x);

}  // namespace tovik::cli
