/*
 * Loops the read and write system calls until the whole buffer has moved, retrying when a signal
 * interrupts a call.
 */
#include "encoders/stdio_stream.h"

#include <unistd.h>

#include <cerrno>

namespace stdio_stream {

long ReadFull(int fd, void* data, size_t len) {
  auto* p = static_cast<char*>(data);
  size_t got = 0;
  while (got < len) {
    const ssize_t n = ::read(fd, p + got, len - got);
    // Zero from read is end of input; the count so far is returned, and it may be less than len.
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    got += static_cast<size_t>(n);
  }
  return static_cast<long>(got);
}

bool WriteAll(int fd, const void* data, size_t len) {
  const auto* p = static_cast<const char*>(data);
  while (len > 0) {
    const ssize_t n = ::write(fd, p, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace stdio_stream
