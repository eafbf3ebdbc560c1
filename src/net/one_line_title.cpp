#include "net/one_line_title.h"

namespace {

bool BreaksTheLine(QChar c) {
  const char16_t u = c.unicode();
  return u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || c == QChar::LineSeparator ||
         c == QChar::ParagraphSeparator;
}

}  // namespace

QString OneLineTitle(const QString& title) {
  // Only what breaks the line and plain blanks are touched: a full-width
  // space is part of a Japanese title.
  QString line;
  line.reserve(title.size());
  for (const QChar c : title) {
    const QChar next = BreaksTheLine(c) ? QLatin1Char(' ') : c;
    if (next == QLatin1Char(' ') && (line.isEmpty() || line.back() == QLatin1Char(' '))) continue;
    line.append(next);
  }
  if (line.endsWith(QLatin1Char(' '))) line.chop(1);
  return line;
}
