#include "net/meta_update_request.h"

#include <gtest/gtest.h>

#include "net/meta_title_codec.h"
#include "platform/sjis_text.h"

namespace {
TMetaUpdateSnapshot Snapshot(int type, const QString& title) {
  TMetaUpdateSnapshot s;
  s.connected = true;
  s.server = QStringLiteral("127.0.0.1");
  s.port = 8000;
  s.password = QStringLiteral("hackme");
  s.serverType = type;
  s.mount = QStringLiteral("/live");
  s.title = title;
  return s;
}
}  // namespace

TEST(MetaTitleCodec, AnsiBytesAndFormEncoding) {
  struct Case {
    QString title;
    const char* form;
    const char* shoutcast;
  } cases[] = {
      {QStringLiteral("A&B ＋ C"), "A%26B+%81%7b+C", "A%26B%20%81%7b%20C"},
      {QStringLiteral("az AZ 09 !$'()*-.@_"), "az+AZ+09+!$'()*-.@_", "az%20AZ%2009%20!$'()*-.@_"},
      {QStringLiteral("a+b=c/d?e#f%~,;:"), "a%2bb%3dc%2fd%3fe%23f%25%7e%2c%3b%3a",
       "a%2bb%3dc%2fd%3fe%23f%25%7e%2c%3b%3a"},
      // Characters Windows writes under its own code points.
      {QStringLiteral("〜−¥‖—"), "%81%60%81%7c%5c%81a%81%5c", "%81%60%81%7c%5c%81a%81%5c"},
      {QStringLiteral("曲名テスト"), "%8b%c8%96%bc%83e%83X%83g", "%8b%c8%96%bc%83e%83X%83g"},
      // Not in the code page at all: one "?" each, the rest survives.
      {QString::fromUtf8("x\xF0\x9F\x8E\xB5y\xC3\xA9"), "x%3fy%3f", "x%3fy%3f"},
      {QString(), "", ""},
  };
  for (const Case& c : cases) {
    const QByteArray ansi = sjis::Encode(c.title);
    EXPECT_EQ(TMetaTitleCodec::FormEncode(ansi).toStdString(), c.form) << c.title.toStdString();
    EXPECT_EQ(TMetaTitleCodec::ShoutcastEncode(ansi).toStdString(), c.shoutcast) << c.title.toStdString();
  }
}

TEST(MetaUpdateRequest, TargetsForBothServerTypes) {
  const QString title = QStringLiteral("A&B ＋ C");
  struct Case {
    const char* why;
    TMetaUpdateSnapshot s;
    const char* target;
  } cases[] = {
      {"icecast", Snapshot(0, title), "/admin/metadata?pass=hackme&mount=/live&mode=updinfo&song=A%26B+%81%7b+C"},
      {"shoutcast", Snapshot(1, title),
       "/admin.cgi?pass=hackme&id=admin&mode=updinfo&song=A%26B%20%81%7b%20C&charset=CP932"},
  };
  for (const Case& c : cases) EXPECT_EQ(TMetaUpdateRequest::Target(c.s).toStdString(), c.target) << c.why;

  TMetaUpdateSnapshot utf8 = Snapshot(0, title);
  utf8.utf8 = true;
  EXPECT_EQ(TMetaUpdateRequest::Target(utf8).toStdString(),
            "/admin/metadata?pass=hackme&mount=/live&mode=updinfo&song=A%26B+%ef%bc%8b+C");
  utf8.oggStream = true;  // Ogg takes UTF-8 as it is
  EXPECT_EQ(TMetaUpdateRequest::Target(utf8), TMetaUpdateRequest::Target(Snapshot(0, title)).replace(
                                                  "%81%7b", "%ef%bc%8b"));
  TMetaUpdateSnapshot oggSjis = Snapshot(0, title);
  oggSjis.oggStream = true;
  EXPECT_TRUE(TMetaUpdateRequest::Target(oggSjis).endsWith("&song=A%26B+%81%7b+C&charset=CP932"));
  TMetaUpdateSnapshot scUtf8 = Snapshot(1, QStringLiteral("曲 名"));
  scUtf8.utf8 = true;
  EXPECT_TRUE(TMetaUpdateRequest::Target(scUtf8).endsWith("&song=%e6%9b%b2%20%e5%90%8d"));  // no charset
}

TEST(MetaUpdateRequest, PasswordAndMountCannotBreakTheRequest) {
  TMetaUpdateSnapshot s = Snapshot(0, QStringLiteral("t"));
  s.password = QStringLiteral("p&w d#+%");
  s.mount = QStringLiteral("/my live");
  EXPECT_EQ(TMetaUpdateRequest::Target(s).toStdString(),
            "/admin/metadata?pass=p%26w%20d%23%2b%25&mount=/my%20live&mode=updinfo&song=t");
}

TEST(MetaUpdateRequest, CompleteRequestBytes) {
  TMetaUpdateSnapshot ice = Snapshot(0, QStringLiteral("a b"));
  EXPECT_EQ(TMetaUpdateRequest::HttpRequest(ice).toStdString(),
            "GET /admin/metadata?pass=hackme&mount=/live&mode=updinfo&song=a+b HTTP/1.0\r\n"
            "Host: 127.0.0.1:8000\r\n"
            "Accept: text/html, */*\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
            "Authorization: Basic c291cmNlOmhhY2ttZQ==\r\n"
            "Connection: close\r\n\r\n");
  TMetaUpdateSnapshot sc = Snapshot(1, QStringLiteral("a b"));
  sc.server = QStringLiteral("[::1]");
  EXPECT_EQ(TMetaUpdateRequest::HttpRequest(sc).toStdString(),
            "GET /admin.cgi?pass=hackme&id=admin&mode=updinfo&song=a%20b&charset=CP932 HTTP/1.0\r\n"
            "Host: [::1]:8000\r\n"
            "Accept: text/html, */*\r\n"
            "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
            "Connection: close\r\n\r\n");
  EXPECT_EQ(TMetaUpdateRequest::ConnectHost(QStringLiteral("[::1]")), QStringLiteral("::1"));
}

// The status line of the server's reply: the three digits after the HTTP
// version, with or without a reason; anything else is no HTTP status.
TEST(MetaUpdateRequest, ReplyStatus) {
  const struct {
    QByteArray reply;
    int status;
  } cases[] = {
      {"HTTP/1.0 400 Source does not exist\r\nContent-Type: text/html\r\n\r\n", 400},
      {"HTTP/1.1 200 OK\r\n", 200},
      {"HTTP/1.0 400\r\n\r\n", 400},
      {"HTTP/1.0 400", 400},
      {"ICY 200 OK\r\n", 0},
      {"", 0},
      {"HTTP/1.0 4000 x\r\n", 0},
      {"HTTP/1.0 40 x\r\n", 0},
      {"HTTP/1.0 099 x\r\n", 0},
      {"HTTP/1.0 -40 x\r\n", 0},
      {"garbage HTTP/1.0 400\r\n", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TMetaUpdateRequest::ReplyStatus(c.reply), c.status) << c.reply.toStdString();
}
