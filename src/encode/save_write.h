#pragma once
// Plain writes to a save file's descriptor, and the words the user reads when
// one fails. Any thread.

#include <QString>
#include <cstddef>

class TSaveWrite {
 public:
  // Writes all `bytes` (retrying short writes and interrupted calls). False
  // with *error = errno when the system refused the rest; *written counts what
  // did reach the file either way.
  static bool WriteAll(int fd, const void* data, size_t bytes, size_t* written, int* error);
  // Why a write failed, in the user's words ("ディスクの空き容量がありません", ...).
  static QString Reason(int error);
};
