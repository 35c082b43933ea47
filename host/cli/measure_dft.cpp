#include "host/cli/measure_dft.h"

#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

namespace tovik::cli {
namespace {

using Cx = std::complex<double>;

bool isPowerOfTwo(std::size_t n) { return n != 0 && (n & (n - 1)) == 0; }

// In-place iterative radix-2 transform; sign -1 forward, +1 inverse (unscaled). Every twiddle
// is computed directly, not by recurrence, to keep the error floor far below -200 dB.
void fftPow2(std::vector<Cx>& a, int sign) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    std::vector<Cx> twiddle(n / 2);
    for (std::size_t k = 0; k < n / 2; ++k) {
        const double angle = sign * 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(n);
        twiddle[k] = {std::cos(angle), std::sin(angle)};
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::size_t half = len / 2;
        const std::size_t stride = n / len;
        for (std::size_t start = 0; start < n; start += len) {
            for (std::size_t k = 0; k < half; ++k) {
                const Cx t = twiddle[k * stride] * a[start + k + half];
                a[start + k + half] = a[start + k] - t;
                a[start + k] += t;
            }
        }
    }
}

// e^(sign i pi m^2 / n), with m^2 reduced modulo 2n in integers so the angle stays exact.
Cx chirp(std::uint64_t m, std::uint64_t n, int sign) {
    const std::uint64_t r = (m % (2 * n)) * (m % (2 * n)) % (2 * n);
    const double angle = sign * std::numbers::pi * static_cast<double>(r) / static_cast<double>(n);
    return {std::cos(angle), std::sin(angle)};
}

}  // namespace

std::vector<Cx> realDft(std::span<const double> x) {
    const std::size_t n = x.size();
    if (n == 0) return {};
    std::vector<Cx> out(n / 2 + 1);
    if (isPowerOfTwo(n)) {
        std::vector<Cx> a(x.begin(), x.end());
        fftPow2(a, -1);
        for (std::size_t k = 0; k < out.size(); ++k) out[k] = a[k];
        return out;
    }
    // Chirp-z: kn = (k^2 + n^2 - (k - n)^2) / 2 turns the transform into a convolution of
    // x[n] e^(-i pi n^2 / N) with e^(i pi m^2 / N), done with power-of-two transforms.
    std::size_t m = 1;
    while (m < 2 * n - 1) m <<= 1;
    std::vector<Cx> a(m), b(m);
    for (std::size_t i = 0; i < n; ++i) a[i] = x[i] * chirp(i, n, -1);
    b[0] = chirp(0, n, 1);
    for (std::size_t i = 1; i < n; ++i) b[i] = b[m - i] = chirp(i, n, 1);
    fftPow2(a, -1);
    fftPow2(b, -1);
    for (std::size_t i = 0; i < m; ++i) a[i] *= b[i];
    fftPow2(a, 1);
    const double scale = 1.0 / static_cast<double>(m);
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = a[k] * scale * chirp(k, n, -1);
    return out;
}

}  // namespace tovik::cli
