/*
 * Writes a whole buffer to a descriptor, retrying until every byte is out or the system refuses,
 * and turns the errno of a failed write into a message for the user. The error WriteAll leaves in
 * *error is the number Reason takes.
 */
#include "encode/save_write.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

bool TSaveWrite::WriteAll(int fd, const void* data, size_t bytes, size_t* written, int* error) {
  const auto* p = static_cast<const char*>(data);
  size_t done = 0;
  *error = 0;
  while (done < bytes) {
    const ssize_t n = ::write(fd, p + done, bytes - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // With EINTR a signal stopped the call before any byte moved, so the same range is tried again
    // and nothing is counted.
    if (n < 0 && errno == EINTR) continue;
    // A write of 0 bytes would repeat forever: count it as a full disk.
    *error = n < 0 ? errno : ENOSPC;
    break;
  }
  *written = done;
  return *error == 0;
}

QString TSaveWrite::Reason(int error) {
  switch (error) {
    case ENOSPC: return QStringLiteral("ディスクの空き容量がありません");
    case EDQUOT: return QStringLiteral("ディスクの使用量の上限に達しました");
    case EFBIG: return QStringLiteral("ファイルが大きすぎます");
    case EIO: return QStringLiteral("ディスクの入出力エラーです");
    case EROFS: return QStringLiteral("読み取り専用のディスクです");
    case EACCES:
    case EPERM: return QStringLiteral("書き込みが許可されていません");
    default: return QStringLiteral("書き込みに失敗しました (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
  }
}
