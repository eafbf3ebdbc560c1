#include "platform/sjis_text.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>

namespace sjis {
namespace {

// Characters that Windows maps to a CP932 neighbour although Qt's table has no
// entry for them.
char16_t Substitute(char16_t c) {
  switch (c) {
    case u'\u301C': return u'\uFF5E';  // wave dash
    case u'\u2212': return u'\uFF0D';  // minus sign
    case u'\u00A5': return u'\\';      // yen sign: 0x5C is the yen on Japanese systems
    case u'\u203E': return u'~';       // overline
    case u'\u2016': return u'\u2225';  // double vertical line
    case u'\u2014': return u'\u2015';  // em dash
    case u'\u00A2': return u'\uFFE0';  // cent
    case u'\u00A3': return u'\uFFE1';  // pound
    case u'\u00AC': return u'\uFFE2';  // not sign
    default: return c;
  }
}

}  // namespace

QByteArray Encode(const QString& text) {
  QString mapped = text;
  for (QChar& c : mapped) c = QChar(Substitute(c.unicode()));
  QStringEncoder whole("Shift_JIS");
  QByteArray out = whole.encode(mapped);
  if (!whole.hasError()) return out;

  // Slow path: encode code point by code point so one unmappable character
  // becomes one "?" instead of the codec's two filler bytes.
  out.clear();
  for (qsizetype i = 0; i < mapped.size();) {
    const qsizetype len = (mapped[i].isHighSurrogate() && i + 1 < mapped.size()) ? 2 : 1;
    QStringEncoder one("Shift_JIS");
    const QByteArray bytes = one.encode(QStringView(mapped).mid(i, len));
    out += one.hasError() ? QByteArray("?") : bytes;
    i += len;
  }
  return out;
}

QString Decode(const QByteArray& bytes) {
  QStringDecoder decoder("Shift_JIS");
  return decoder.decode(bytes);
}

std::optional<QString> DecodeStrict(const QByteArray& bytes) {
  // The byte structure first: a decoder may keep a cut-off pair pending
  // instead of calling it an error.
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80 || (b >= 0xA1 && b <= 0xDF)) continue;
    const bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (!lead || ++i >= bytes.size()) return std::nullopt;
    const auto t = static_cast<unsigned char>(bytes[i]);
    if (t < 0x40 || t == 0x7F || t > 0xFC) return std::nullopt;
  }
  QStringDecoder decoder("Shift_JIS");
  const QString text = decoder.decode(bytes);
  if (decoder.hasError() || text.contains(QChar::ReplacementCharacter)) return std::nullopt;
  // The user-defined area decodes to the private use area U+E000..U+F8FF.
  if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF; }))
    return std::nullopt;
  return text;
}

QString DecodeWithBom(const QByteArray& bytes) {
  if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.mid(3));
  if (bytes.startsWith("\xFF\xFE")) {
    QStringDecoder d(QStringDecoder::Utf16LE);
    return d.decode(bytes.mid(2));
  }
  if (bytes.startsWith("\xFE\xFF")) {
    QStringDecoder d(QStringDecoder::Utf16BE);
    return d.decode(bytes.mid(2));
  }
  return Decode(bytes);
}

}  // namespace sjis
