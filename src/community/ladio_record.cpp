/*
 * Holds a programme's raw lines and looks values up by scanning them.
 */
#include "community/ladio_record.h"

TLadioRecord::TLadioRecord(const QStringList& lines) : FLines(lines) {}

QString TLadioRecord::Value(const QString& name) const {
  for (const QString& line : FLines) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QStringView lineName = eq < 0 ? QStringView(line) : QStringView(line).left(eq);
    // Only the first "=" splits the line, so "a=b=c" gives "b=c" for name "a".
    if (lineName.compare(name, Qt::CaseInsensitive) == 0) return eq < 0 ? QString() : line.mid(eq + 1);
  }
  return QString();
}
