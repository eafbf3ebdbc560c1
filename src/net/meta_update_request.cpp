#include "net/meta_update_request.h"

#include "net/meta_title_codec.h"
#include "platform/sjis_text.h"

namespace {

// Bytes that would break the request line or end the query field early are
// escaped; everything else of a password or mount goes out as typed.
QByteArray QueryValue(const QString& text, const QByteArray& alsoKeep = {}) {
  static const char kHex[] = "0123456789abcdef";
  QByteArray out;
  for (char ch : text.toUtf8()) {
    const auto b = static_cast<unsigned char>(ch);
    const bool unsafe = b <= 0x20 || b >= 0x7F || ch == '&' || ch == '#' || ch == '%' || ch == '+' ||
                        ch == '?' || ch == '"' || ch == '<' || ch == '>';
    if (unsafe && !alsoKeep.contains(ch)) {
      out.append('%');
      out.append(kHex[b >> 4]);
      out.append(kHex[b & 0x0F]);
    } else {
      out.append(ch);
    }
  }
  return out;
}

}  // namespace

QByteArray TMetaUpdateRequest::TitleBytes(const TMetaUpdateSnapshot& s) {
  return s.utf8 ? s.title.toUtf8() : sjis::Encode(s.title);
}

QByteArray TMetaUpdateRequest::Target(const TMetaUpdateSnapshot& s) {
  const QByteArray title = TitleBytes(s);
  const QByteArray pass = QueryValue(s.password);
  if (s.serverType == 1) {
    QByteArray target =
        "/admin.cgi?pass=" + pass + "&id=admin&mode=updinfo&song=" + TMetaTitleCodec::ShoutcastEncode(title);
    // SHOUTcast and Icecast's admin.cgi pass the title's bytes on as they
    // are and ignore this field. Servers that keep titles as text (Liquidsoap's
    // harbor) otherwise guess the charset and read Shift_JIS as Latin-1; a
    // UTF-8 title they recognise on their own.
    if (!s.utf8) target += "&charset=CP932";
    return target;
  }
  QByteArray target = "/admin/metadata?pass=" + pass + "&mount=" + QueryValue(s.mount) +
                      "&mode=updinfo&song=" + TMetaTitleCodec::FormEncode(title);
  // Ogg comments are UTF-8: Icecast drops a Shift_JIS title on an Ogg mount
  // unless told the charset, and then converts it. MP3 mounts keep the raw
  // bytes, which is what their listeners decode.
  if (s.oggStream && !s.utf8) target += "&charset=CP932";
  return target;
}

QString TMetaUpdateRequest::ConnectHost(const QString& server) {
  const QString trimmed = server.trimmed();
  if (trimmed.startsWith('[') && trimmed.endsWith(']')) return trimmed.mid(1, trimmed.size() - 2);
  return trimmed;
}

QByteArray TMetaUpdateRequest::HttpRequest(const TMetaUpdateSnapshot& s) {
  QByteArray r = "GET " + Target(s) + " HTTP/1.0\r\n";
  r += "Host: " + s.server.trimmed().toUtf8() + ":" + QByteArray::number(s.port) + "\r\n";
  r += "Accept: text/html, */*\r\n";
  // SHOUTcast answers admin.cgi only to browser-like agents.
  r += "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n";
  if (s.serverType != 1)
    r += "Authorization: Basic " + ("source:" + s.password.toUtf8()).toBase64() + "\r\n";
  r += "Connection: close\r\n\r\n";
  return r;
}

int TMetaUpdateRequest::ReplyStatus(const QByteArray& reply) {
  // "HTTP/1.0 400 Bad Request": the three digits after the version. A reason
  // is optional, so the code may end the line ("HTTP/1.0 400\r\n").
  qsizetype end = reply.indexOf('\n');
  if (end < 0) end = reply.size();
  const QByteArray line = reply.left(end).trimmed();
  if (!line.startsWith("HTTP/")) return 0;
  const qsizetype space = line.indexOf(' ');
  if (space < 0) return 0;
  const QByteArray rest = line.mid(space + 1).trimmed();
  if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' ')) return 0;
  int code = 0;
  for (int i = 0; i < 3; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    code = code * 10 + (rest[i] - '0');
  }
  return code >= 100 && code <= 599 ? code : 0;
}
