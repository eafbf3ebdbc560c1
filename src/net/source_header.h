#pragma once
// The head a source client sends before its stream, as the offline relay
// receives it: an Icecast-style "SOURCE /mount ICE/1.0" request or a
// SHOUTcast-style password line, then "name: value" lines up to an empty line.

#include <QString>
#include <QStringList>

enum class TRelayStreamType { etMP3, etOgg, etAAC, etUnknown };

namespace source_header {

// The value of the first line whose name is "content-type" (any case): the
// text after the first ":", without surrounding blanks; empty when none.
QString ContentType(const QStringList& lines);
// "mpeg" → MP3, else "ogg" → Ogg, else "aac" → AAC (in lower case), else unknown.
TRelayStreamType Classify(const QString& contentType);
// What a server answers the head with: "HTTP/1.0 200 OK" to an Icecast-style
// request, "OK2" to a SHOUTcast-style login.
QByteArray Reply(const QStringList& lines);
// The file extension (with the dot) of a recording of this kind; empty for unknown.
QString Extension(TRelayStreamType type);

}  // namespace source_header
