#pragma once
// Undoing an HTTP content coding with zlib. We ask for compressed bodies
// ourselves (Accept-Encoding set by hand), so the network layer hands them over
// as they came and we inflate them here.

#include <QByteArray>
#include <optional>

namespace http_inflate {

// The body as it was before the server applied `contentEncoding` (the
// Content-Encoding header's value): "gzip"/"x-gzip", "deflate" (zlib stream, or
// the raw deflate some servers send under that name), or none/"identity" for
// a body that was not coded. Nothing when the body is damaged, truncated or in
// a coding we do not know.
std::optional<QByteArray> Decode(const QByteArray& body, const QByteArray& contentEncoding);

// Inflates a zlib, gzip or raw deflate stream. `windowBits` as for zlib's
// inflateInit2 (15+32: zlib or gzip by its header; -15: raw deflate).
std::optional<QByteArray> Inflate(const QByteArray& data, int windowBits);

}  // namespace http_inflate
