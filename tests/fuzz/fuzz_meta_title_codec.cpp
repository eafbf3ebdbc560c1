// Fuzzes the byte forms of a song title: the output holds only the bytes a
// query value may hold, and decoding it gives back exactly the title's bytes.
#include <QByteArray>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/meta_title_codec.h"

namespace {

bool Plain(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::strchr("!$'()*-.@_", c) != nullptr;
}

void Check(const QByteArray& title, const QByteArray& encoded, bool plusForBlank) {
  for (qsizetype i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    if (c == '%') {
      // Two lower-case hex digits follow.
      for (int k = 1; k <= 2; ++k) {
        const char h = i + k < encoded.size() ? encoded[i + k] : '\0';
        if (!((h >= '0' && h <= '9') || (h >= 'a' && h <= 'f'))) std::abort();
      }
      i += 2;
      continue;
    }
    if (!Plain(c) && !(plusForBlank && c == '+')) std::abort();
  }
  QByteArray decoded = encoded;
  if (plusForBlank) decoded.replace('+', ' ');
  if (QByteArray::fromPercentEncoding(decoded) != title) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray title(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  Check(title, TMetaTitleCodec::FormEncode(title), true);
  Check(title, TMetaTitleCodec::ShoutcastEncode(title), false);
  return 0;
}
