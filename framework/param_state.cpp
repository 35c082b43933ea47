/*
 * Saves each parameter's value, in order, as an 8-byte little-endian double, and loads the values
 * back the same way. Saving writes the whole block and loops over partial writes. Loading reads
 * the stream to its end, checks every complete field for finiteness, and only then sets the
 * values, so one bad field leaves every parameter untouched.
 */
#include "framework/param_state.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tovik {
namespace {

// Caps state at 64 parameters; both saving and loading refuse larger counts.
constexpr int kMaxStateBytes = 64 * kStateFieldSize;
constexpr uint64_t kReadPiece = 256;

void putLittleEndian(double value, unsigned char* out) {
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  // Byte i holds bits 8i to 8i+7, so the layout does not depend on the machine's byte order.
  for (int i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(bits >> (8 * i));
}

double getLittleEndian(const unsigned char* in) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint64_t{in[i]} << (8 * i);
  return std::bit_cast<double>(bits);
}

}  // namespace

bool saveParamState(const Param* params, int paramCount, const clap_ostream_t* stream) {
  if (stream == nullptr || stream->write == nullptr ||
      paramCount * kStateFieldSize > kMaxStateBytes)
    return false;
  unsigned char bytes[kMaxStateBytes];
  const uint64_t size = uint64_t(paramCount) * kStateFieldSize;
  for (int i = 0; i < paramCount; ++i)
    putLittleEndian(params[i].value(), bytes + i * kStateFieldSize);

  uint64_t written = 0;
  while (written < size) {
    const int64_t n = stream->write(stream, bytes + written, size - written);
    if (n <= 0) return false;
    // A write that reports more than was asked counts as the rest of the block, which ends the
    // loop.
    written += std::min<uint64_t>(uint64_t(n), size - written);
  }
  return true;
}

StateLoadResult loadParamState(Param* params, int paramCount, const clap_istream_t* stream) {
  if (stream == nullptr || stream->read == nullptr || paramCount * kStateFieldSize > kMaxStateBytes)
    return StateLoadResult::kReadError;
  const uint64_t wanted = uint64_t(paramCount) * kStateFieldSize;

  // Read to the end of the stream, keeping only the bytes we use.
  unsigned char bytes[kMaxStateBytes];
  unsigned char piece[kReadPiece];
  uint64_t have = 0;
  for (;;) {
    const int64_t n = stream->read(stream, piece, kReadPiece);
    if (n == 0) break;
    if (n < 0 || uint64_t(n) > kReadPiece) return StateLoadResult::kReadError;
    // wanted - have is 0 once the buffer is full, so later reads only drain the stream.
    const uint64_t take = std::min<uint64_t>(uint64_t(n), wanted - have);  // extra bytes ignored
    std::memcpy(bytes + have, piece, take);
    have += take;
  }

  // A trailing partial field is dropped; when there are fewer fields than parameters, only the
  // first parameters are set and the result is kShort.
  const int fields = static_cast<int>(have / kStateFieldSize);
  // A damaged field makes the whole chunk suspect: refuse it before touching anything.
  for (int i = 0; i < fields; ++i) {
    if (!std::isfinite(getLittleEndian(bytes + i * kStateFieldSize)))
      return StateLoadResult::kBadValue;
  }
  for (int i = 0; i < fields; ++i) params[i].set(getLittleEndian(bytes + i * kStateFieldSize));
  return fields == paramCount ? StateLoadResult::kComplete : StateLoadResult::kShort;
}

}  // namespace tovik
