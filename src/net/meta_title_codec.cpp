/*
 * Percent-encodes title bytes; ShoutcastEncode reuses FormEncode and then rewrites its blanks.
 */
#include "net/meta_title_codec.h"

namespace {

bool IsKeptAsIs(unsigned char b) {
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) return true;
  switch (b) {
    case '!': case '$': case '\'': case '(': case ')': case '*': case '-': case '.': case '@': case '_':
      return true;
    default:
      return false;
  }
}

}  // namespace

QByteArray TMetaTitleCodec::FormEncode(const QByteArray& bytes) {
  static const char kHex[] = "0123456789abcdef";
  QByteArray out;
  // Each byte becomes at most three, so one reservation covers the worst case.
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    // Taken as unsigned so bytes from 0x80 up compare and index kHex correctly; they are always
    // escaped.
    const auto b = static_cast<unsigned char>(ch);
    if (IsKeptAsIs(b)) {
      out.append(ch);
    } else if (b == ' ') {
      out.append('+');
    } else {
      out.append('%');
      // High nibble, then low: byte 0xE3 gives "%e3", and "+" (0x2B) gives "%2b".
      out.append(kHex[b >> 4]);
      out.append(kHex[b & 0x0F]);
    }
  }
  return out;
}

QByteArray TMetaTitleCodec::ShoutcastEncode(const QByteArray& bytes) {
  // A "+" of the title itself is %2b after FormEncode, so only blanks remain.
  return FormEncode(bytes).replace("+", "%20");
}
