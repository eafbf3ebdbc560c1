#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

#include "platform/unique_handle.h"

namespace regular_file {

namespace {

QString RefusalText(const QString& path) {
  return QStringLiteral("「%1」は通常のファイルではないため開きません（FIFO やデバイスは読み込めません）。")
      .arg(path);
}

}  // namespace

QString Refusal(const QString& path) {
  struct stat st {};
  const QByteArray native = QFile::encodeName(path);
  if (path.isEmpty() || ::stat(native.constData(), &st) != 0) return {};
  return S_ISREG(st.st_mode) ? QString() : RefusalText(path);
}

QString ReadCapped(const QString& path, qint64 maxBytes, QByteArray* bytes, bool* opened) {
  bytes->clear();
  if (opened) *opened = false;
  if (path.isEmpty()) return {};
  // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; fstat
  // then tells what was opened, with no window for a swap after a stat.
  const TUniqueFd file(::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!file) return {};
  const int fd = file.Get();
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return RefusalText(path);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (opened) *opened = true;
  char buffer[65536];
  while (bytes->size() < maxBytes) {
    const auto want = static_cast<size_t>(std::min<qint64>(sizeof buffer, maxBytes - bytes->size()));
    const ssize_t n = ::read(fd, buffer, want);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    bytes->append(buffer, n);
  }
  return {};
}

}  // namespace regular_file
