#include "community/http_inflate.h"

#include <zlib.h>

namespace http_inflate {

namespace {
// A bound on what one body may inflate to: a directory index is a few hundred
// kilobytes, so anything this large is a compression bomb, not a listing.
constexpr qsizetype kMaxInflated = 64 * 1024 * 1024;
}  // namespace

std::optional<QByteArray> Inflate(const QByteArray& data, int windowBits) {
  z_stream zs{};
  if (inflateInit2(&zs, windowBits) != Z_OK) return std::nullopt;
  QByteArray out;
  char chunk[16384];
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
  zs.avail_in = static_cast<uInt>(data.size());
  int rc = Z_OK;
  while (rc == Z_OK) {
    zs.next_out = reinterpret_cast<Bytef*>(chunk);
    zs.avail_out = sizeof chunk;
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END) break;
    out.append(chunk, static_cast<qsizetype>(sizeof chunk - zs.avail_out));
    if (out.size() > kMaxInflated) rc = Z_MEM_ERROR;
    // No progress with input left means the stream wants bytes it will never get.
    else if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0)
      rc = Z_BUF_ERROR;
  }
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) return std::nullopt;
  return out;
}

std::optional<QByteArray> Decode(const QByteArray& body, const QByteArray& contentEncoding) {
  const QByteArray coding = contentEncoding.trimmed().toLower();
  if (coding.isEmpty() || coding == "identity") return body;
  if (coding == "gzip" || coding == "x-gzip") return Inflate(body, 15 + 16);
  if (coding == "deflate") {
    if (auto zlibStream = Inflate(body, 15)) return zlibStream;
    return Inflate(body, -15);
  }
  return std::nullopt;
}

}  // namespace http_inflate
