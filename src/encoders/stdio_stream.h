#pragma once
// Whole-buffer reads and writes on raw descriptors for the encoder programs,
// which stream PCM in on stdin and the encoded stream out on stdout.

#include <cstddef>

namespace stdio_stream {

// Reads until `len` bytes arrived or the input ended; returns the count, -1 on error.
long ReadFull(int fd, void* data, size_t len);
// Writes all `len` bytes; false when the reader went away or another error occurred.
bool WriteAll(int fd, const void* data, size_t len);

}  // namespace stdio_stream
