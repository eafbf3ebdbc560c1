// Fuzzes the board's form decoding with whatever a listener may post: a
// stored field is one log line without control characters, and what a page
// shows of it carries no markup but line breaks.
#include <cstdint>
#include <cstdlib>

#include "community/bbs_text.h"

namespace {

void CheckStored(const QString& stored) {
  for (QChar c : stored)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) abort();
  QString html = bbstext::StoredToHtml(stored);
  html.remove(QStringLiteral("<br>"));
  if (html.contains(QLatin1Char('<')) || html.contains(QLatin1Char('>')) || html.contains(QLatin1Char('"')))
    abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const bbstext::TFormFields fields = bbstext::SplitForm(body);
  for (const QByteArray* raw : {&fields.From, &fields.Mail, &fields.Message}) {
    if (raw->size() > body.size()) abort();
    CheckStored(bbstext::DecodeFormText(*raw));
  }
  CheckStored(bbstext::DecodeFormText(body));
  // A cookie holding any decoded text reads back as that text.
  const QString text = bbstext::DecodeFormText(body);
  const QByteArray header = QByteArray::fromPercentEncoding("From=" + bbstext::CookieValue(text));
  if (bbstext::CookieText(header, "From") != text) abort();
  bbstext::CookieText(body, "From");
  return 0;
}
