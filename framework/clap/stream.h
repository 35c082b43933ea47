#pragma once
// CLAP ABI: byte streams used by state save and load.

#include "framework/clap/version.h"

extern "C" {

struct clap_istream {
  void* ctx;
  // Returns the number of bytes read (0 = end of stream), or a negative number on error.
  int64_t (*read)(const clap_istream* stream, void* buffer, uint64_t size);
};
using clap_istream_t = clap_istream;

struct clap_ostream {
  void* ctx;
  // Returns the number of bytes written, or a negative number on error.
  int64_t (*write)(const clap_ostream* stream, const void* buffer, uint64_t size);
};
using clap_ostream_t = clap_ostream;

}  // extern "C"

static_assert(sizeof(clap_istream_t) == 16);
static_assert(offsetof(clap_istream_t, read) == 8);
static_assert(sizeof(clap_ostream_t) == 16);
static_assert(offsetof(clap_ostream_t, write) == 8);
