#pragma once
// Texts of the message board: form decoding, the HTML escaping every shown
// field goes through, and the cookie values of the post form. Pure functions,
// safe on any thread.
//
// A stored post field is plain text in which "<br>" stands for a line break
// (the log file's format). Nothing else in it is markup: shown fields are
// escaped, and only the line breaks come back as <br> elements.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace bbstext {

// "%XX" gives the byte XX, "+" a blank, "%%" a "%"; a "%" not followed by two
// hex digits stays as it is.
QByteArray PercentDecode(QByteArrayView raw);

// A form field as stored: percent-decoded, read as UTF-8 (what our pages ask
// browsers to send) or, when the bytes are not valid UTF-8, as Shift_JIS;
// CR LF, CR and LF become "<br>", TAB becomes U+3000, other control
// characters are dropped.
QString DecodeFormText(QByteArrayView raw);

// The three fields of a post form. Field names compare without regard to
// letter case; the first occurrence of a name counts; values stay raw.
struct TFormFields {
  QByteArray From;
  QByteArray Mail;
  QByteArray Message;
};
TFormFields SplitForm(QByteArrayView body);

// & < > " ' as entities: safe in element text and quoted attribute values.
QString HtmlEscape(const QString& text);
// A stored field for a page: escaped, with "<br>" as line breaks again.
QString StoredToHtml(const QString& stored);
// A stored field for a text box (the DJ's form, cookies): "<br>" as a line break.
QString StoredToPlain(const QString& stored);

// A cookie value: UTF-8, percent-encoded twice, because the HTTP layer decodes
// header values once before the board sees them; so any text survives the
// header. The empty text is stored as U+007F, which reads back as empty.
QByteArray CookieValue(const QString& text);
// The value of cookie `name` in a Cookie request header as the HTTP layer
// hands it over (percent-decoded once), decoded; empty when absent.
QString CookieText(QByteArrayView cookieHeader, QByteArrayView name);

}  // namespace bbstext
