#include "community/ladio_index.h"

#include <QRegularExpression>

#include "community/server_and_port.h"
#include "platform/sjis_text.h"

namespace ladio_index {

QList<TLadioRecord> Parse(const QByteArray& sjisBytes) {
  // Each block becomes one line whose pairs are joined by U+001E: the line
  // breaks inside a block turn into the separator, and a doubled separator
  // (an empty line) turns back into the break between records.
  const QChar kSep(0x1E);
  QString text = sjis::Decode(sjisBytes);
  text.replace(QStringLiteral("\r\n"), QString(kSep));
  text.replace(QLatin1Char('\n'), kSep);
  text.replace(QString(2, kSep), QStringLiteral("\r\n"));
  static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\n|\r"));
  QList<TLadioRecord> records;
  for (const QString& line : text.split(kLineBreak)) {
    if (line.isEmpty()) continue;
    QStringList pairs = line.split(kSep);
    pairs.removeAll(QString());
    if (!pairs.isEmpty()) records.append(TLadioRecord(pairs));
  }
  return records;
}

std::optional<TLadioRecord> FindOwnProgram(const QList<TLadioRecord>& records, const QString& server,
                                           int port, const QString& mount) {
  for (const TLadioRecord& record : records) {
    if (record.Value(QStringLiteral("srv")) == server &&
        DecimalOrZero(record.Value(QStringLiteral("prt"))) == port &&
        record.Value(QStringLiteral("mnt")) == mount)
      return record;
  }
  return std::nullopt;
}

}  // namespace ladio_index
