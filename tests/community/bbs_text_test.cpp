// Form decoding, escaping and cookie values of the message board.
#include "community/bbs_text.h"

#include <gtest/gtest.h>

#include "platform/sjis_text.h"

using namespace bbstext;

// Each raw form value is paired with the text the board stores for it.
TEST(BBSText, DecodeFormTextTable) {
  struct Case {
    QByteArray raw;
    QString stored;
  } cases[] = {
      {"a+b", "a b"},
      {"100%25%%", "100%%"},
      {"%41%4a%4A", "AJJ"},
      {"50%", "50%"},      // a lone "%" stays
      {"%zz%4", "%zz%4"},  // not two hex digits
      {"a%0D%0Ab%0Dc%0Ad", "a<br>b<br>c<br>d"},
      {"x%09y", QStringLiteral("x\u3000y")},
      {"nul%00bell%07", "nulbell"},
      {"%E3%81%82%E3%81%84", QStringLiteral("あい")},  // UTF-8, what our pages send
      {sjis::Encode(QStringLiteral("あい")).toPercentEncoding(), QStringLiteral("あい")},  // older clients
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeFormText(c.raw), c.stored) << c.raw.constData();
}

TEST(BBSText, SplitFormFindsFieldsWithoutRegardToCaseFirstOneCounts) {
  // Field names match regardless of case, and the first occurrence wins: from=A beats FROM=second.
  // Values stay percent-encoded (m%40x), because decoding is a separate step. A part with no '='
  // is ignored.
  const TFormFields f = SplitForm("from=A&Mail=m%40x&MESSAGE=hi&FROM=second&other=1&novalue");
  EXPECT_EQ(f.From, "A");
  EXPECT_EQ(f.Mail, "m%40x");
  EXPECT_EQ(f.Message, "hi");
  const TFormFields empty = SplitForm("");
  EXPECT_TRUE(empty.From.isEmpty() && empty.Mail.isEmpty() && empty.Message.isEmpty());
}

TEST(BBSText, StoredFieldsShowAsTextWithOnlyLineBreaksAsMarkup) {
  // Everything is escaped except <br>, and a stored "&amp;" is escaped again to &amp;amp;, because
  // stored text is shown as written.
  EXPECT_EQ(StoredToHtml(QStringLiteral("<script>alert('x')</script><br>&amp;\"")),
            QStringLiteral("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;<br>&amp;amp;&quot;"));
  EXPECT_EQ(StoredToHtml(QStringLiteral("<img src=x onerror=alert(1)>")),
            QStringLiteral("&lt;img src=x onerror=alert(1)&gt;"));
  // The plain form turns each <br> back into a newline.
  EXPECT_EQ(StoredToPlain(QStringLiteral("a<br>b")), QStringLiteral("a\nb"));
}

TEST(BBSText, CookieValuesSurviveTheHeaderAndEmptyIsDel) {
  // The name holds ';', spaces, quotes and '%', each of which could break a Cookie header.
  const QString name = QStringLiteral("名無し; Path=/ \"x\" 100%");
  // As the HTTP layer hands the header over: decoded once.
  const QByteArray header = QByteArray::fromPercentEncoding("Other=1; From=" + CookieValue(name) +
                                                            "; Mail=" + CookieValue(QString()));
  // The encoded value holds no ';', so it cannot end the cookie pair.
  EXPECT_FALSE(CookieValue(name).contains(';'));
  EXPECT_EQ(CookieText(header, "From"), name);
  // An empty value is sent as %257F; after the one decode the header receives, it reads %7F, which
  // CookieText returns as empty.
  EXPECT_EQ(CookieValue(QString()), "%257F");
  EXPECT_EQ(CookieText(header, "Mail"), QString());
  EXPECT_EQ(CookieText(header, "Missing"), QString());
  EXPECT_EQ(CookieText("From=%7F", "From"), QString());
}
