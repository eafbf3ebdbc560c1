#pragma once
// Files named by users, remote commands and title sources are read only when
// they are regular files. Opening a FIFO without a writer, or a device, can
// block the calling thread for good; a stat, and an open with O_NONBLOCK
// followed by fstat, cannot. Any thread.

#include <QByteArray>
#include <QString>

namespace regular_file {

// Empty when `path` names a regular file (after following links); otherwise
// the message that refuses it. A missing file is not refused here: the
// caller's own open reports it as it always has.
QString Refusal(const QString& path);

// Reads at most `maxBytes` of a regular file into `*bytes` without ever
// blocking on the open. Returns the refusal message (empty when the file was
// read, also when it was cut at the cap); *opened tells whether it could be opened at all.
QString ReadCapped(const QString& path, qint64 maxBytes, QByteArray* bytes, bool* opened = nullptr);

}  // namespace regular_file
