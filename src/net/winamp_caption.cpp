/*
 * Extracts the song text from a Winamp caption by cutting the " - Winamp" trailer and any leading
 * playlist number.
 */
#include "net/winamp_caption.h"

QString TWinampCaption::SongOf(const QString& caption) {
  const qsizetype suffix = caption.lastIndexOf(QStringLiteral(" - Winamp"));
  if (suffix < 0) return QString();
  QString song = caption.left(suffix);
  const qsizetype point = song.indexOf(QStringLiteral(". "));
  if (point >= 0) song.remove(0, point + 2);
  return song;
}
