/*
 * Holds the board's text helpers. Percent-decoding and form splitting turn posted bytes into
 * stored field text. HtmlEscape and StoredToHtml turn stored text into page text. The cookie pair
 * encodes a text twice so it survives the HTTP layer's single decode. DecodeBytes reads bytes as
 * UTF-8 first and falls back to Shift_JIS for the whole text.
 */
#include "community/bbs_text.h"

#include <QList>
#include <QStringDecoder>

#include "platform/sjis_text.h"

namespace bbstext {

namespace {

// -1 marks a byte that is not a hex digit; every caller tests for it before using the value.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

QString DecodeBytes(const QByteArray& bytes) {
  // The stateless decoder reports errors for this call alone. One invalid sequence sends all the
  // bytes to Shift_JIS.
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = utf8.decode(bytes);
  if (!utf8.hasError()) return text;
  return sjis::Decode(bytes);
}

}  // namespace

QByteArray PercentDecode(QByteArrayView raw) {
  QByteArray out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c == '+') {
      out.append(' ');
    } else if (c == '%' && i + 1 < raw.size() && raw[i + 1] == '%') {
      out.append('%');
      ++i;
    } else if (c == '%' && i + 2 < raw.size() && HexValue(raw[i + 1]) >= 0 && HexValue(raw[i + 2]) >= 0) {
      out.append(static_cast<char>(HexValue(raw[i + 1]) * 16 + HexValue(raw[i + 2])));
      i += 2;
    } else {
      out.append(c);
    }
  }
  return out;
}

QString DecodeFormText(QByteArrayView raw) {
  const QString text = DecodeBytes(PercentDecode(raw));
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c == u'\r') {
      out += QStringLiteral("<br>");
      // A CR directly followed by LF is consumed with it, so CR LF gives one "<br>", not two.
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (c == u'\n') {
      out += QStringLiteral("<br>");
    } else if (c == u'\t') {
      // TAB separates the log's fields, so one left in a field would split the post's line.
      out += QChar(0x3000);
    } else if (c < 0x20 || c == 0x7f) {
      // Dropped: they have no place in a line of the log file.
    } else {
      out += text[i];
    }
  }
  return out;
}

TFormFields SplitForm(QByteArrayView body) {
  TFormFields fields;
  bool seenFrom = false, seenMail = false, seenMessage = false;
  for (const QByteArray& pair : body.toByteArray().split('&')) {
    const qsizetype eq = pair.indexOf('=');
    const QByteArray name = (eq < 0 ? pair : pair.left(eq)).toUpper();
    const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
    // The seen flags keep the first value: "from=a&FROM=b" gives From "a". Unknown names are
    // skipped, and a pair without '=' gets an empty value.
    if (name == "FROM" && !seenFrom) {
      fields.From = value;
      seenFrom = true;
    } else if (name == "MAIL" && !seenMail) {
      fields.Mail = value;
      seenMail = true;
    } else if (name == "MESSAGE" && !seenMessage) {
      fields.Message = value;
      seenMessage = true;
    }
  }
  return fields;
}

QString HtmlEscape(const QString& text) {
  QString out;
  out.reserve(text.size() + text.size() / 8);
  for (QChar c : text) {
    switch (c.unicode()) {
      case u'&':
        out += QStringLiteral("&amp;");
        break;
      case u'<':
        out += QStringLiteral("&lt;");
        break;
      case u'>':
        out += QStringLiteral("&gt;");
        break;
      case u'"':
        out += QStringLiteral("&quot;");
        break;
      case u'\'':
        out += QStringLiteral("&#39;");
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString StoredToHtml(const QString& stored) {
  // Escaping turns a stored "<br>" into "&lt;br&gt;", and only that sequence is turned back. A
  // typed "&lt;br&gt;" becomes "&amp;lt;br&amp;gt;" and stays text.
  return HtmlEscape(stored).replace(QStringLiteral("&lt;br&gt;"), QStringLiteral("<br>"));
}

QString StoredToPlain(const QString& stored) {
  return QString(stored).replace(QStringLiteral("<br>"), QStringLiteral("\n"));
}

QByteArray CookieValue(const QString& text) {
  // After the two encodings, U+007F is sent as "%257F" and "あ" as "%25E3%2581%2582".
  return (text.isEmpty() ? QString(QChar(0x7f)) : text).toUtf8().toPercentEncoding().toPercentEncoding();
}

QString CookieText(QByteArrayView cookieHeader, QByteArrayView name) {
  // The first part whose trimmed name equals `name` exactly, letter case included, wins. Its value
  // gets the second percent-decoding, then DecodeBytes.
  for (QByteArray part : cookieHeader.toByteArray().split(';')) {
    part = part.trimmed();
    const qsizetype eq = part.indexOf('=');
    if (eq < 0 || part.left(eq).trimmed() != name) continue;
    const QString value = DecodeBytes(QByteArray::fromPercentEncoding(part.mid(eq + 1)));
    return value == QString(QChar(0x7f)) ? QString() : value;
  }
  return {};
}

}  // namespace bbstext
