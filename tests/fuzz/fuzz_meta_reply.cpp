// Fuzzes the title update's two ends: the server's reply is judged to a
// status of 100..599 or 0 (not HTTP), and a request built from any title,
// mount and password stays one request line plus headers.
#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstdlib>

#include "net/meta_update_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const int status = TMetaUpdateRequest::ReplyStatus(bytes);
  if (status != 0 && (status < 100 || status > 599)) std::abort();
  if (status != 0 && !bytes.trimmed().startsWith("HTTP/")) std::abort();

  // The same bytes as the fields of a request, split at NUL bytes.
  const QList<QByteArray> parts = bytes.split('\0');
  TMetaUpdateSnapshot s;
  s.connected = true;
  s.server = QStringLiteral("127.0.0.1");
  s.port = 8000;
  s.title = QString::fromUtf8(parts.value(0));
  s.mount = QString::fromUtf8(parts.value(1));
  s.password = QString::fromUtf8(parts.value(2));
  s.serverType = size > 0 ? data[0] & 1 : 0;
  s.utf8 = size > 1 && (data[1] & 1);
  s.oggStream = size > 1 && (data[1] & 2);
  const QByteArray request = TMetaUpdateRequest::HttpRequest(s);
  if (!request.endsWith("\r\n\r\n")) std::abort();
  // Header lines only: no bare CR or LF, and the request line is the first.
  const QList<QByteArray> lines = request.left(request.size() - 4).split('\n');
  for (const QByteArray& line : lines)
    if (!line.endsWith('\r') && &line != &lines.last()) std::abort();
  for (const QByteArray& line : lines)
    if (line.left(line.size() - (line.endsWith('\r') ? 1 : 0)).contains('\r')) std::abort();
  const QByteArray requestLine = lines.first().chopped(1);
  if (!requestLine.startsWith("GET ") || requestLine.split(' ').size() != 3) std::abort();
  return 0;
}
