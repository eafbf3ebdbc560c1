/*
 * Fills a hash of message texts from key=value lines, read either from a Shift_JIS file or from
 * text. Both loaders clear the table first, so an unreadable file leaves it empty.
 */
#include "app/message_table.h"

#include <QFile>

#include "platform/sjis_text.h"

bool TMessageTable::LoadFromFile(const QString& path) {
  FTexts.clear();
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  LoadFromText(sjis::Decode(file.readAll()));
  return true;
}

void TMessageTable::LoadFromText(const QString& text) {
  FTexts.clear();
  const QStringList lines = text.split(QLatin1Char('\n'));
  for (QString line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('['))) continue;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // A line with no "=" or with an empty name is skipped; only the first "=" splits, so any later
    // "=" stay in the value.
    if (eq <= 0) continue;
    QString value = line.mid(eq + 1);
    value.replace(QLatin1String("\\n"), QLatin1String("\n"));
    // A repeated key keeps its last value, because insert replaces.
    FTexts.insert(line.left(eq).trimmed(), value);
  }
}
