/*
 * Pure helpers over the head lines a source sent: find the content type, classify it, choose the
 * server's answer and give a recording's file extension.
 */
#include "net/source_header.h"

#include <QByteArray>

namespace source_header {

QString ContentType(const QStringList& lines) {
  for (const QString& line : lines) {
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    // A line without a colon, or with it first (an empty name), is skipped; "Content-Type :
    // audio/mpeg" yields "audio/mpeg".
    if (colon <= 0) continue;
    if (line.left(colon).trimmed().compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0)
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

TRelayStreamType Classify(const QString& contentType) {
  const QString t = contentType.toLower();
  // Checked in this order, so a value naming both "mpeg" and "ogg" counts as MP3.
  if (t.contains(QLatin1String("mpeg"))) return TRelayStreamType::etMP3;
  if (t.contains(QLatin1String("ogg"))) return TRelayStreamType::etOgg;
  if (t.contains(QLatin1String("aac"))) return TRelayStreamType::etAAC;
  return TRelayStreamType::etUnknown;
}

QByteArray Reply(const QStringList& lines) {
  const QString first = lines.value(0);
  if (first.startsWith(QLatin1String("SOURCE "), Qt::CaseInsensitive) ||
      first.startsWith(QLatin1String("PUT "), Qt::CaseInsensitive))
    return "HTTP/1.0 200 OK\r\n\r\n";
  // Any other first line, including an empty list, gets the SHOUTcast-style answer.
  return "OK2\r\nicy-caps:11\r\n\r\n";
}

QString Extension(TRelayStreamType type) {
  switch (type) {
    case TRelayStreamType::etMP3: return QStringLiteral(".mp3");
    case TRelayStreamType::etOgg: return QStringLiteral(".ogg");
    case TRelayStreamType::etAAC: return QStringLiteral(".aac");
    case TRelayStreamType::etUnknown: break;
  }
  return {};
}

}  // namespace source_header
