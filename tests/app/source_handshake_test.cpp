// What goes on the wire when a broadcast opens its source connection,
// captured by a raw loopback listener and compared byte for byte.
#include "app/source_handshake.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cstring>
#include <QTimeZone>

#include "app/app_error.h"
#include "app/on_air_control.h"
#include "on_air_fixture.h"
#include "support/raw_listener.h"
#include "support/widget_app.h"

namespace {

// An empty expected means either an abort, when abortKey is set, or a random mount checked only by
// its shape.
struct HandshakeCase {
  const char* name;
  int type;              // 0 Icecast, 1 SHOUTcast
  const char* mount;
  const char* charset;
  const char* dj;
  const char* title;
  bool ogg;
  QStringList words;     // mount dictionary
  // ScriptedDialogs gives these yes or no replies, in order, to the questions StartBroadcast asks.
  std::deque<bool> answers;
  QByteArray expected;   // empty: the start must abort
  const char* abortKey;  // message shown on abort
  // On success, nullptr requires that nothing was written back. On abort, nullptr skips the check
  // and "" requires an empty mount to be written.
  const char* writtenMount;  // last mount written back to the page (nullptr: none)
};

// Builds the exact SOURCE request expected for the program set in BytesOnTheWire, in header order.
// Between cases only the mount, content type, title and x-ladio-info differ.
QByteArray Icecast(const QByteArray& mount, const QByteArray& type, const QByteArray& title,
                   const QByteArray& ladio) {
  return "SOURCE " + mount + " ICE/1.0\r\n" "Content-Type: " + type + "\r\n"
         "User-Agent: Tavirel/1.30b1 x64\r\n"
         "Authorization: Basic c224siZuZuJcj3Lj\r\n"
         "ice-name: " + title + "\r\n"
         "ice-genre: Talk\r\n"
         "ice-description: Weekday talk\r\n"
         "ice-url: http://radio.example/\r\n"
         "ice-bitrate: 128\r\n"
         "ice-public: 0\r\n"
         "ice-audio-info: ice-samplerate=44100;ice-bitrate=128;ice-channels=2\r\n"
         "x-ladio-info: " + ladio + "\r\n"
         "Connection: close\r\n"
         "\r\n";
}

const QByteArray kMpeg = "audio/mpeg";
const QByteArray kSjisTitle = "\x92\xa9\x82\xcc\x95\xfa\x91\x97";  // 朝の放送 in code page 932
// These are the title bytes expected in Utf8TextAndDj, where the charset is UTF-8.
const QByteArray kUtf8Title = "\xe6\x9c\x9d\xe3\x81\xae\xe6\x94\xbe\xe9\x80\x81";

// The dj value in x-ladio-info is percent-encoded in the page's charset with lowercase hex and '+'
// for a space. The marks kept by DjKeepsUnreservedMarks pass through, while ~ # & = + are encoded.
// A bare mount gains '/', and gains ".ogg" for Ogg, and is then written back. An existing
// upper-case ".OGG" is left alone. The SHOUTcast request starts with the bare password line and
// ends with two blank lines.
const HandshakeCase kCases[] = {
    {"MountGetsSlash", 0, "live", "Shift-JIS", "DJ Taro", "Morning", false, {}, {},
     Icecast("/live", kMpeg, "Morning", "charset=sjis;dj=DJ+Taro"), nullptr, "/live"},
    {"OggMountGetsExtension", 0, "live", "Shift-JIS", "Taro", "Morning", true, {}, {},
     Icecast("/live.ogg", "application/ogg", "Morning", "charset=sjis;dj=Taro"), nullptr, "/live.ogg"},
    {"OggUpperCaseExtensionKept", 0, "/live.OGG", "Shift-JIS", "Taro", "Morning", true, {}, {},
     Icecast("/live.OGG", "application/ogg", "Morning", "charset=sjis;dj=Taro"), nullptr, nullptr},
    {"EmptyMountYesUsesWord", 0, "", "Shift-JIS", "Taro", "Morning", false, {"radio"}, {true},
     QByteArray(), nullptr, nullptr},  // checked by shape below
    {"EmptyMountYesNoWordsAborts", 0, "", "Shift-JIS", "Taro", "Morning", false, {}, {true},
     QByteArray(), "MSG_ENTER_MOUNTPOINT", ""},
    {"EmptyMountNoAborts", 0, "", "Shift-JIS", "Taro", "Morning", false, {"radio"}, {false},
     QByteArray(), "MSG_ENTER_MOUNTPOINT", nullptr},
    {"ShiftJisTextAndDj", 0, "/live", "Shift-JIS", "たろう 〜", "朝の放送", false, {}, {},
     Icecast("/live", kMpeg, kSjisTitle, "charset=sjis;dj=%82%bd%82%eb%82%a4+%81%60"), nullptr, nullptr},
    {"Utf8TextAndDj", 0, "/live", "UTF-8", "たろう 〜", "朝の放送", false, {}, {},
     Icecast("/live", kMpeg, kUtf8Title, "charset=utf8;dj=%e3%81%9f%e3%82%8d%e3%81%86+%e3%80%9c"), nullptr,
     nullptr},
    {"DjKeepsUnreservedMarks", 0, "/live", "UTF-8", "a!$'()*-.@_~#&=+", "Morning", false, {}, {},
     Icecast("/live", kMpeg, "Morning", "charset=utf8;dj=a!$'()*-.@_%7e%23%26%3d%2b"), nullptr, nullptr},
    {"ShoutcastOrderAndPassword", 1, "", "Shift-JIS", "Taro", "Morning", false, {}, {},
     "pekun\r\n"
     "content-type: audio/mpeg\r\n"
     "icy-name: Morning\r\n"
     "icy-url: http://radio.example/\r\n"
     "icy-genre: Talk\r\n"
     "icy-pub: 1\r\n"
     "icy-irc: #cast\r\n"
     "icy-icq: 12345\r\n"
     "icy-aim: taro_aim\r\n"
     "icy-br: 128\r\n"
     "\r\n"
     "\r\n",
     nullptr, nullptr},
};

// SetUp makes sure the widget application exists before a TOnAirControl is built.
class SourceHandshake : public ::testing::TestWithParam<HandshakeCase> {
 protected:
  void SetUp() override { testenv::WidgetApp(); }
};

TEST_P(SourceHandshake, BytesOnTheWire) {
  const HandshakeCase& c = GetParam();
  RawListener server;
  // A SHOUTcast case gets the SHOUTcast reply and an Icecast case the Icecast one, so each
  // handshake completes.
  server.Reply = c.type == 1 ? RawListener::ShoutcastOk() : RawListener::IcecastOk();
  ASSERT_TRUE(server.Start());
  FakeView view;
  ScriptedDialogs dialogs;
  dialogs.Answers = c.answers;
  TOnAirControl control(&view, &dialogs, &Messages());
  auto seam = std::make_unique<TestSeam>();
  if (c.ogg) seam->Format.ContentType = "application/ogg";
  seam->Ogg = c.ogg;
  // The seam takes the encoder's place, so the content type and the Ogg flag come from the case.
  control.SetEncoderSeam(std::move(seam));
  // This is the word list that a random mount is drawn from when the mount is empty.
  control.MountCandidate = c.words;

  TProgramInfo& p = view.Program;
  p.Title = QString::fromUtf8(c.title);
  p.Genre = "Talk";
  p.Explain = "Weekday talk";
  p.URL = "http://radio.example/";
  p.Mount = QString::fromUtf8(c.mount);
  p.DJ = QString::fromUtf8(c.dj);
  p.Charset = c.charset;
  p.ICQ = "12345";
  p.AIM = "taro_aim";
  p.IRC = "#cast";
  p.Server = "127.0.0.1";
  p.Password = "pekun";
  p.Type = c.type;
  p.PublicServer = true;
  // The SHOUTcast source goes to port + 1.
  p.Port = c.type == 1 ? server.Port() - 1 : server.Port();

  // Returns false when the start is aborted before any connection is made.
  const bool started = control.StartBroadcast();

  // An abort shows exactly one message, the text of abortKey, leaves the page off air and opens no
  // connection.
  if (c.abortKey) {
    EXPECT_FALSE(started);
    EXPECT_EQ(dialogs.Messages, QStringList{Msg(c.abortKey)});
    EXPECT_FALSE(view.OnAir);
    EXPECT_EQ(server.Connections(), 0);
    if (c.writtenMount) EXPECT_EQ(view.WrittenMounts.value(0), c.writtenMount);
    return;
  }
  ASSERT_TRUE(started) << dialogs.Errors.join("; ").toStdString();
  EXPECT_TRUE(view.OnAir);
  EXPECT_FALSE(view.Enabled);
  if (c.expected.isEmpty()) {
    // A random mount from the word list: /radio + seconds mod 10000 + one digit.
    const QByteArray got = server.WaitForBytes(40);
    // A random mount is /radio, then seconds mod 10000, which is 1 to 4 digits, then one more
    // digit, so 2 to 5 digits in all; at 0 seconds it reads /radio0 and a digit.
    EXPECT_TRUE(QRegularExpression(R"(^SOURCE /radio\d{2,5} ICE/1\.0\r\n)").match(QString::fromLatin1(got)).hasMatch())
        << got.toStdString();
    EXPECT_EQ(view.WrittenMounts.size(), 1);
    // The mount written back to the page is the same one that went on the wire.
    EXPECT_TRUE(got.startsWith("SOURCE " + view.WrittenMounts.value(0).toUtf8() + " "));
  } else {
    EXPECT_EQ(server.WaitForBytes(static_cast<int>(c.expected.size())), c.expected);
    if (c.writtenMount) EXPECT_EQ(view.WrittenMounts.value(view.WrittenMounts.size() - 1), c.writtenMount);
    else EXPECT_TRUE(view.WrittenMounts.isEmpty());
  }
  // Ending the broadcast must close the socket, take the page off air and enable it again.
  control.BitFinalClick();
  EXPECT_TRUE(server.WaitForClose());
  EXPECT_FALSE(view.OnAir);
  EXPECT_TRUE(view.Enabled);
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceHandshake, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A server given as [::1] must reach the listener on the IPv6 loopback.
TEST(SourceAddress, BracketedServerConnectsOverIPv6) {
  testenv::WidgetApp();
  RawListener server;
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start(/*ipv6=*/true));
  FakeView view;
  ScriptedDialogs dialogs;
  TOnAirControl control(&view, &dialogs, &Messages());
  view.Program.Server = "[::1]";
  view.Program.Port = server.Port();
  view.Program.Mount = "/v6";
  view.Program.Password = "pekun";
  ASSERT_TRUE(control.StartBroadcast()) << dialogs.Errors.join("; ").toStdString();
  EXPECT_TRUE(server.WaitForBytes(20).startsWith("SOURCE /v6 ICE/1.0\r\n"));
  control.BitFinalClick();
}

TEST(SourceAddress, BracketPattern) {
  using source_handshake::BracketedIPv6;
  // The address inside the brackets is returned even with text around them. Empty brackets, or a
  // zone suffix after '%', give nullopt.
  EXPECT_EQ(BracketedIPv6("[::1]"), QString("::1"));
  EXPECT_EQ(BracketedIPv6("[2001:db8::7]"), QString("2001:db8::7"));
  EXPECT_EQ(BracketedIPv6("host[fe80::1]x"), QString("fe80::1"));
  EXPECT_EQ(BracketedIPv6("127.0.0.1"), std::nullopt);
  EXPECT_EQ(BracketedIPv6("[]"), std::nullopt);
  EXPECT_EQ(BracketedIPv6("[::1%eth0]"), std::nullopt);
}

TEST(SourceCredential, ReturnPassword) {
  // The result must equal the Authorization value in Icecast() for the password "pekun". An empty
  // password still gives a non-empty credential.
  EXPECT_EQ(source_handshake::ReturnPassword("pekun"), "c224siZuZuJcj3Lj");
  EXPECT_EQ(source_handshake::ReturnPassword(""), "c291cmNlOg==");
}

TEST(MountPoint, RandomShapeFromLocalSeconds) {
  // 2026-01-01 00:00:00 in a +9 h zone: local seconds = UTC seconds + 32400.
  const QDateTime now(QDate(2026, 1, 1), QTime(0, 0, 0), QTimeZone(9 * 3600));
  const qint64 local = now.toSecsSinceEpoch() + 9 * 3600;
  int calls = 0;
  // The picker gets a count and returns an index. Returning n - 1 picks "live" when n is 2 and the
  // digit 9 when n is 10, which makes exactly two calls.
  const QString mount = source_handshake::RandomMountPoint({"radio", "live"}, now, [&](int n) {
    ++calls;
    return n - 1;  // last word, digit 9
  });
  EXPECT_EQ(mount, QString("/live%1%2").arg(local % 10000).arg(9));
  EXPECT_EQ(calls, 2);
  // An empty word list gives an empty mount.
  EXPECT_TRUE(source_handshake::RandomMountPoint({}, now, [](int) { return 0; }).isEmpty());
}

// Texts holding line breaks or NUL (pasted, or from an edited settings file)
// never add header lines of their own, on either server type.
TEST(SourceRequestText, ControlCharactersNeverAddHeaderLines) {
  // Each text goes into every field that reaches a header, on all three request builders.
  const struct {
    const char* name;
    const char* value;
  } texts[] = {{"CR", "a\rb"}, {"LF", "a\nb"}, {"CRLF", "a\r\nContent-Type: text/html"}, {"NUL", "a\0b"}};
  for (const auto& t : texts) {
    SCOPED_TRACE(t.name);
    // QString::fromUtf8 of a literal stops at NUL: build the text by length.
    const QString value = QString::fromUtf8(t.value, static_cast<qsizetype>(std::strlen(t.value) + (t.name == std::string("NUL") ? 2 : 0)));
    TSourceRequest r;
    r.Program.Title = value;
    r.Program.Genre = value;
    r.Program.Explain = value;
    r.Program.URL = value;
    r.Program.Mount = "/li ve" + value;
    r.Program.Password = value;
    r.Program.IRC = value;
    r.Program.Server = "radio.example" + value;
    r.Program.Charset = "UTF-8";
    r.Format = TStreamFormat{"audio/mpeg", "44100", "128", "2"};
    for (const QByteArray& request : {source_handshake::IcecastHandshake(r), source_handshake::IcecastPutHandshake(r),
                                      source_handshake::ShoutcastHandshake(r)}) {
      EXPECT_FALSE(request.contains('\0'));
      QList<QByteArray> lines = request.split('\n');
      // Splitting on LF and dropping one trailing CR per line leaves visible any CR that could
      // start a header of its own.
      for (const QByteArray& line : lines) EXPECT_FALSE(line.chopped(line.endsWith('\r') ? 1 : 0).contains('\r'));
      EXPECT_FALSE(request.contains("\r\nContent-Type: text/html\r\n"));
      // One content-type line only: the program's own.
      const auto contentTypes = std::count_if(lines.begin(), lines.end(),
                                              [](const QByteArray& l) { return l.toLower().startsWith("content-type:"); });
      EXPECT_EQ(contentTypes, 1) << request.toStdString();
    }
    // The space in the mount is sent as %20, and the text after it keeps its first letter.
    EXPECT_TRUE(source_handshake::IcecastHandshake(r).startsWith("SOURCE /li%20vea"));
  }
}

// The PUT request carries the SOURCE request's headers unchanged, with the
// HTTP/1.1 request line, the Host header and the 100-continue expectation.
TEST(SourceRequestText, PutRequestIsTheSourceRequestOverHttp11) {
  TSourceRequest r;
  r.Program.Server = "radio.example";
  r.Program.Port = 8443;
  r.Program.Mount = "/live";
  r.Program.Password = "pekun";
  r.Program.Title = QStringLiteral("朝の放送");
  r.Program.Charset = "Shift-JIS";
  r.Format = TStreamFormat{"audio/mpeg", "44100", "128", "2"};
  const QByteArray source = source_handshake::IcecastHandshake(r);
  const QByteArray put = source_handshake::IcecastPutHandshake(r);
  // This removes the SOURCE request line. chopped(2) then drops the closing blank line, so Expect
  // can go before the final CRLF.
  const QByteArray headers = source.mid(source.indexOf("\r\n") + 2);
  EXPECT_EQ(put, "PUT /live HTTP/1.1\r\nHost: radio.example:8443\r\n" + headers.chopped(2) +
                     "Expect: 100-continue\r\n\r\n");
  // With Shift-JIS, the PUT request's ice-name carries the same code page 932 bytes as the SOURCE
  // request.
  EXPECT_TRUE(put.contains("ice-name: " + kSjisTitle + "\r\n"));
}

}  // namespace
