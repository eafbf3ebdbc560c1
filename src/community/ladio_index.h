#pragma once
// The Ladio programme index ("/stats/list.v2.zdat", after its content coding
// is undone): Shift_JIS text of blocks of name=value lines, one block per
// programme, blocks separated by an empty line.

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "community/ladio_record.h"

namespace ladio_index {

// The programmes of the index, in file order.
QList<TLadioRecord> Parse(const QByteArray& sjisBytes);

// The running broadcast's own programme: the first record whose "srv" equals
// `server` exactly (letter case counts), whose "prt" read as a decimal number
// (0 when not one) equals `port`, and whose "mnt" equals `mount` as sent in the
// source request (with its leading slash).
std::optional<TLadioRecord> FindOwnProgram(const QList<TLadioRecord>& records, const QString& server,
                                           int port, const QString& mount);

}  // namespace ladio_index
