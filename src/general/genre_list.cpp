/*
 * Loads genre captions from a text file, one per line, and joins the checked ones with "、".
 */
#include "general/genre_list.h"

#include <QFile>

#include "platform/sjis_text.h"

QStringList LoadGenreList(const QString& fileName) {
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QString text = sjis::DecodeWithBom(file.readAll());
  text.remove(QLatin1Char('\r'));
  if (text.isEmpty()) return {};
  // Only one trailing break is dropped: "a\nb\n\n" gives "a", "b", "", so a final blank line
  // stays.
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);  // a final line break ends the last line
  return text.split(QLatin1Char('\n'));
}

QString JoinGenres(const QStringList& checked) { return checked.join(QStringLiteral("、")); }
