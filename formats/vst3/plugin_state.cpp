/*
 * Moves the plug-in's state between its CLAP state extension and byte vectors, and between byte
 * vectors and the host's VST3 streams. saveState collects what the plug-in writes into a growing
 * vector, and loadState feeds a vector back through a read cursor. readStream and writeStream loop
 * over the host's stream in pieces until it reports its end or every byte is written. The plug-in
 * never sees a host stream directly: its state is buffered whole in between.
 */
#include "formats/vst3/plugin_state.h"

#include <algorithm>
#include <cstring>

namespace tovik::vst3 {
namespace {

// Read cursor over a borrowed vector for the CLAP input stream. at never passes the vector's size,
// so the remaining count computed below cannot wrap.
struct ByteReader {
  const std::vector<uint8_t>* bytes;
  std::size_t at = 0;
};

}  // namespace

std::optional<std::vector<uint8_t>> saveState(const formats::InProcessPlugin& plugin) {
  const clap_plugin_state_t* state = plugin.state();
  if (state == nullptr || state->save == nullptr) return std::nullopt;
  std::vector<uint8_t> bytes;
  // The write callback takes every byte it is given, so the plug-in's save never sees a short
  // write. ctx points at the local vector, which is valid only during this call.
  const clap_ostream_t out{&bytes, [](const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t {
                             auto* v = static_cast<std::vector<uint8_t>*>(s->ctx);
                             const auto* p = static_cast<const uint8_t*>(data);
                             v->insert(v->end(), p, p + size);
                             return static_cast<int64_t>(size);
                           }};
  if (!state->save(plugin.plugin(), &out)) return std::nullopt;
  return bytes;
}

bool loadState(const formats::InProcessPlugin& plugin, const std::vector<uint8_t>& bytes) {
  const clap_plugin_state_t* state = plugin.state();
  if (state == nullptr || state->load == nullptr) return false;
  ByteReader reader{&bytes};
  const clap_istream_t in{&reader, [](const clap_istream_t* s, void* data, uint64_t size) -> int64_t {
                            auto* r = static_cast<ByteReader*>(s->ctx);
                            // A read past the end returns 0, which ends the plug-in's reading. For
                            // example, with 10 bytes, at 8 and a request of 4096, 2 bytes are
                            // copied and the next read copies 0.
                            const std::size_t n = std::min<std::size_t>(size, r->bytes->size() - r->at);
                            if (n > 0) std::memcpy(data, r->bytes->data() + r->at, n);
                            r->at += n;
                            return static_cast<int64_t>(n);
                          }};
  return state->load(plugin.plugin(), &in);
}

std::optional<std::vector<uint8_t>> readStream(v3_bstream** stream, std::size_t limit) {
  if (stream == nullptr || *stream == nullptr) return std::nullopt;
  std::vector<uint8_t> bytes;
  uint8_t piece[4096];
  for (;;) {
    int32_t got = 0;
    const v3_result result = v3_cpp_obj(stream)->read(stream, piece, sizeof piece, &got);
    // A count outside 0..sizeof piece is refused as a stream error, because it is used to index
    // piece below.
    if (result != V3_OK || got < 0 || got > static_cast<int32_t>(sizeof piece)) return std::nullopt;
    // A zero-byte read marks the end of the stream.
    if (got == 0) break;
    // The check runs before the copy, so bytes never grows past limit. With limit 8192, a third
    // full 4096-byte piece fails even if the stream would have ended right after it.
    if (bytes.size() + static_cast<std::size_t>(got) > limit) return std::nullopt;
    bytes.insert(bytes.end(), piece, piece + got);
  }
  return bytes;
}

bool writeStream(v3_bstream** stream, const std::vector<uint8_t>& bytes) {
  if (stream == nullptr || *stream == nullptr) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    int32_t wrote = 0;
    auto* data = const_cast<uint8_t*>(bytes.data() + done);  // the ABI's write takes void*
    const v3_result result =
        v3_cpp_obj(stream)->write(stream, data, static_cast<int32_t>(bytes.size() - done), &wrote);
    // A write that makes no progress fails, so the loop cannot spin forever.
    if (result != V3_OK || wrote <= 0) return false;
    // The count is clamped so an overreported wrote cannot carry done past the end of the data.
    done += std::min<std::size_t>(static_cast<std::size_t>(wrote), bytes.size() - done);
  }
  return true;
}

}  // namespace tovik::vst3
