#pragma once
// The bytes a broadcast sends when it opens its source connection, and the
// small rules around them (mount point, credential, server address). Pure
// functions: no socket, no widgets.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "encode/stream_format.h"
#include "platform/program_info.h"

// Everything one handshake carries: the programme (its Mount, for Icecast,
// begins with "/"; its Charset picks UTF-8 or Shift_JIS for the texts) and
// the stream's format.
struct TSourceRequest {
  TProgramInfo Program;
  TStreamFormat Format;
};

namespace source_handshake {

inline constexpr const char* kUserAgent = "Tavirel/1.30b1 x64";

// Icecast 2 source request, including the Ladio "x-ladio-info" header:
// request line, headers in fixed order, each ending CR LF, then an empty line.
QByteArray IcecastHandshake(const TSourceRequest& r);

// The same request as an HTTP PUT (Icecast 2.4 and later): request line
// "PUT <mount> HTTP/1.1", "Host: <server>:<port>" after it, the same headers,
// and "Expect: 100-continue" last. Judged as TProtocol::IcecastPut.
QByteArray IcecastPutHandshake(const TSourceRequest& r);

// SHOUTcast source login: password line, "icy-" headers in fixed order, an
// empty line, and one more line end. The server answers the password line
// ("OK2") before it reads the headers, so the login goes out in two parts:
// ShoutcastHandshake == ShoutcastPasswordLine + ShoutcastHeaders.
QByteArray ShoutcastHandshake(const TSourceRequest& r);
QByteArray ShoutcastPasswordLine(const TSourceRequest& r);
QByteArray ShoutcastHeaders(const TSourceRequest& r);

// Base64 of "source:" + password (HTTP Basic credential).
QString ReturnPassword(const QString& password);

// Form-URL encoding of raw bytes: letters, digits and ! $ ' ( ) * - . @ _ stay,
// a blank becomes "+", anything else "%xx" (lower-case hex).
QByteArray FormUrlEncode(const QByteArray& bytes);

// The text of a header as it leaves: UTF-8, or Shift_JIS (code page 932).
QByteArray EncodeText(const QString& text, bool utf8);

// The address inside "[...]" when the server is written as a bracketed IPv6
// address ("[::1]"), else nothing.
std::optional<QString> BracketedIPv6(const QString& server);

// "live" -> "/live"; a mount that begins with "/" is unchanged.
QString WithLeadingSlash(const QString& mount);

// "/" + a random word + (local seconds since 1970 mod 10000) + one random
// digit; empty when there are no words. `random(n)` returns 0..n-1.
QString RandomMountPoint(const QStringList& words, const QDateTime& now,
                         const std::function<int(int)>& random);

}  // namespace source_handshake
