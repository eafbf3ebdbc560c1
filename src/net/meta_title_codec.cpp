#include "net/meta_title_codec.h"

#include <QList>
#include <QStringEncoder>

namespace {

// Code points that Windows' CP932 table maps although Qt's Shift_JIS codec
// refuses them: write the code point CP932 uses for the same glyph.
char32_t Cp932Equivalent(char32_t c) {
  switch (c) {
    case 0x301C: return 0xFF5E;  // wave dash -> full-width tilde
    case 0x2016: return 0x2225;  // double vertical line -> parallel to
    case 0x2212: return 0xFF0D;  // minus sign -> full-width hyphen-minus
    case 0x00A2: return 0xFFE0;  // cent
    case 0x00A3: return 0xFFE1;  // pound
    case 0x00AC: return 0xFFE2;  // not sign
    case 0x2014: return 0x2015;  // em dash -> horizontal bar
    case 0x00A5: return 0x5C;    // yen sign is 0x5C in CP932
    case 0x203E: return 0x7E;    // overline is 0x7E in CP932
    default: return c;
  }
}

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

QByteArray TMetaTitleCodec::ToAnsi(const QString& text) {
  QByteArray out;
  out.reserve(text.size() * 2);
  // Encoded one code point at a time so that one unmappable character costs
  // only itself, as the system's own conversion does.
  for (uint code : text.toUcs4()) {
    char32_t c = code;
    c = Cp932Equivalent(c);
    if (c < 0x80) {
      out.append(static_cast<char>(c));
      continue;
    }
    QStringEncoder encoder("Shift_JIS");
    const QByteArray bytes = encoder.encode(QString::fromUcs4(&c, 1));
    if (!encoder.isValid() || encoder.hasError() || bytes.isEmpty() || bytes.contains("\xFC\xFC"))
      out.append('?');
    else
      out.append(bytes);
  }
  return out;
}

QByteArray TMetaTitleCodec::FormEncode(const QByteArray& bytes) {
  static const char kHex[] = "0123456789abcdef";
  QByteArray out;
  out.reserve(bytes.size() * 3);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (IsKeptAsIs(b)) {
      out.append(ch);
    } else if (b == ' ') {
      out.append('+');
    } else {
      out.append('%');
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
