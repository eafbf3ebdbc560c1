/*
 * Checks TServerAnswer::Judge, which reads the bytes a streaming server sent back after a source
 * request and decides whether the broadcast can go on, must wait for more bytes, or has failed. A
 * table of cases, one for each kind of answer, sets out for each protocol the verdict, the status
 * code, the server's wording and how many bytes the head took. A second test feeds every prefix of
 * good answers, to show that an unfinished answer is never judged too early. The remaining tests
 * check the Message text shown to the user and CleanWords, which cuts and strips the server's
 * wording before it is shown.
 */
#include "app/server_answer.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using P = TServerAnswer::TProtocol;
using V = TServerAnswer::TVerdict;

struct Case {
  const char* name;
  P protocol;
  QByteArray received;
  bool closed;
  V verdict;
  int status;
  QString words;
  qsizetype consumed;  // checked when Accepted
};

// Pads start with fill up to size bytes in total, so size must be at least start.size(). It builds
// heads that end exactly at or past TServerAnswer::kHeadLimit.
QByteArray Long(const QByteArray& start, int size, char fill) {
  return start + QByteArray(size - start.size(), fill);
}

// Several rows need care. For Icecast a 100 Continue interim answer is skipped, but for IcecastPut
// it is itself the go-ahead (status 100, consumed 44). "OK2" counts as Garbage to an Icecast
// request. 405, 501 and a 400 naming an unknown request are MethodUnknown only for IcecastPut. A
// bare 400 head stays Incomplete until its whole body or the close shows a plain refusal. A close
// with no bytes stays Incomplete, not Refused.
const Case kCases[] = {
    {"icecast ok", P::Icecast, "HTTP/1.0 200 OK\r\n\r\n", false, V::Accepted, 200, "OK", 19},
    {"ok with headers, audio after the head", P::Icecast,
     "HTTP/1.1 200 OK\r\nServer: Icecast 2.4.4\r\nCache-Control: no-cache\r\n\r\nleft", false, V::Accepted, 200,
     "OK", 67},
    {"bare line feeds", P::Icecast, "HTTP/1.0 200 OK\n\n", false, V::Accepted, 200, "OK", 17},
    {"ice status line", P::Icecast, "ICE/1.0 200 OK\r\n\r\n", false, V::Accepted, 200, "OK", 18},
    {"no reason phrase", P::Icecast, "HTTP/1.0 204\r\n\r\n", false, V::Accepted, 204, "", 16},
    {"interim answer first", P::Icecast, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\n\r\n", false, V::Accepted,
     200, "OK", 44},
    {"interim then refusal", P::Icecast, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 403 Forbidden\r\n", false,
     V::Refused, 403, "Forbidden", 0},
    {"nothing yet", P::Icecast, "", false, V::Incomplete, 0, "", 0},
    {"status line only", P::Icecast, "HTTP/1.0 200 OK\r\n", false, V::Incomplete, 0, "", 0},
    {"half a status line", P::Icecast, "HTTP/1.0 20", false, V::Incomplete, 0, "", 0},
    {"wrong password", P::Icecast, "HTTP/1.0 401 Authentication Required\r\n", false, V::Refused, 401,
     "Authentication Required", 0},
    {"mount in use", P::Icecast, "HTTP/1.0 403 Mountpoint in use\r\nContent-Type: text/html\r\n\r\n<html>", false,
     V::Refused, 403, "Mountpoint in use", 0},
    {"not found", P::Icecast, "HTTP/1.1 404 File Not Found\r\n\r\n", false, V::Refused, 404, "File Not Found", 0},
    {"server error", P::Icecast, "HTTP/1.0 500 Internal Server Error\r\n\r\n", false, V::Refused, 500,
     "Internal Server Error", 0},
    {"refusal cut off by the close", P::Icecast, "HTTP/1.0 401 Unauthorized", true, V::Refused, 401, "Unauthorized",
     0},
    {"reason with control characters", P::Icecast, "HTTP/1.0 403 Mount\x01point\x1b[31m in\x7f use\r\n", false,
     V::Refused, 403, "Mountpoint[31m in use", 0},
    {"shoutcast answer to a source request", P::Icecast, "OK2\r\nicy-caps:11\r\n\r\n", false, V::Garbage, 0,
     "OK2", 0},
    {"binary from the first byte", P::Icecast, QByteArray("\x16\x03\x01\x02\x00", 5), false, V::Garbage, 0, "", 0},
    {"html page", P::Icecast, "<html><body>hello", false, V::Garbage, 0, "<html><body>hello", 0},
    {"status code not digits", P::Icecast, "HTTP/1.0 2x0 OK\r\n\r\n", false, V::Garbage, 0, "HTTP/1.0 2x0 OK", 0},
    {"status code glued to reason", P::Icecast, "HTTP/1.0 200OK\r\n\r\n", false, V::Garbage, 0, "HTTP/1.0 200OK",
     0},
    {"no status code", P::Icecast, "HTTP/1.0\r\n\r\n", false, V::Garbage, 0, "HTTP/1.0", 0},
    {"head never ends", P::Icecast, Long("HTTP/1.0 200 OK\r\nX-Pad: ", TServerAnswer::kHeadLimit, 'a'), false,
     V::Garbage, 0, "", 0},
    {"head ends past the limit", P::Icecast,
     Long("HTTP/1.0 200 OK\r\nX-Pad: ", TServerAnswer::kHeadLimit + 10, 'a') + "\r\n\r\n", false, V::Garbage, 0, "",
     0},
    {"endless status line", P::Icecast, Long("HTTP/1.0 200 ", TServerAnswer::kHeadLimit, 'b'), false, V::Garbage,
     0, "", 0},
    {"ok then closed before the head ended", P::Icecast, "HTTP/1.0 200 OK\r\nServer: x\r\n", true, V::Garbage,
     0, "", 0},
    {"closed without a word", P::Icecast, "", true, V::Incomplete, 0, "", 0},

    // Answers to a PUT.
    {"icecast 2.4 go-ahead", P::IcecastPut, "HTTP/1.1 100 Continue\r\nContent-Length: 0\r\n\r\n", false,
     V::Accepted, 100, "Continue", 44},
    {"go-ahead with audio-less final status", P::IcecastPut,
     "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\n\r\n", false, V::Accepted, 200, "OK", 44},
    {"go-ahead then refusal", P::IcecastPut, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 401 Unauthorized\r\n", false,
     V::Refused, 401, "Unauthorized", 0},
    {"go-ahead not ended", P::IcecastPut, "HTTP/1.1 100 Continue\r\nContent-Length: 0\r\n", false, V::Incomplete,
     0, "", 0},
    {"put ok", P::IcecastPut, "HTTP/1.0 200 OK\r\n\r\n", false, V::Accepted, 200, "OK", 19},
    {"put wrong password", P::IcecastPut, "HTTP/1.0 401 Authentication Required\r\n", false, V::Refused, 401,
     "Authentication Required", 0},
    {"put mount in use", P::IcecastPut, "HTTP/1.0 403 Mountpoint in use\r\n", false, V::Refused, 403,
     "Mountpoint in use", 0},
    {"method not allowed", P::IcecastPut, "HTTP/1.1 405 Method Not Allowed\r\n", false, V::MethodUnknown, 405,
     "Method Not Allowed", 0},
    {"not implemented", P::IcecastPut, "HTTP/1.1 501 Not Implemented\r\n", false, V::MethodUnknown, 501,
     "Not Implemented", 0},
    {"icecast 2.3 unknown request", P::IcecastPut,
     "HTTP/1.0 400 Bad Request\r\nContent-Type: text/html\r\n\r\n<b>unknown request</b>\r\n", false,
     V::MethodUnknown, 400, "Bad Request", 0},
    {"400 naming the method", P::IcecastPut, "HTTP/1.1 400 Unsupported method\r\n", false, V::MethodUnknown, 400,
     "Unsupported method", 0},
    {"400 whose body may still come", P::IcecastPut, "HTTP/1.0 400 Bad Request\r\n\r\n", false, V::Incomplete, 0,
     "", 0},
    {"400 for something else, closed", P::IcecastPut, "HTTP/1.0 400 Bad Request\r\n\r\nBad mount", true,
     V::Refused, 400, "Bad Request", 0},
    {"400 with its whole body", P::IcecastPut,
     "HTTP/1.1 400 Bad Request\r\nContent-Length: 9\r\n\r\nBad mount", false, V::Refused, 400, "Bad Request", 0},
    {"405 to a source request is a refusal", P::Icecast, "HTTP/1.1 405 Method Not Allowed\r\n", false,
     V::Refused, 405, "Method Not Allowed", 0},
    {"put answered in another protocol", P::IcecastPut, "OK2\r\n", false, V::Garbage, 0, "OK2", 0},

    {"shoutcast ok", P::Shoutcast, "OK2\r\nicy-caps:11\r\n\r\n", false, V::Accepted, 0, "OK2", 5},
    {"shoutcast ok, bare line feed", P::Shoutcast, "OK2\n", false, V::Accepted, 0, "OK2", 4},
    {"shoutcast ok not ended", P::Shoutcast, "OK2", false, V::Incomplete, 0, "", 0},
    {"invalid password", P::Shoutcast, "invalid password\r\n", false, V::Refused, 0, "invalid password", 0},
    {"invalid password then closed", P::Shoutcast, "Invalid Password", true, V::Refused, 0, "Invalid Password", 0},
    {"http server on the port", P::Shoutcast, "HTTP/1.1 400 Bad Request\r\n\r\n", false, V::Refused, 0,
     "HTTP/1.1 400 Bad Request", 0},
    {"binary line", P::Shoutcast, QByteArray("\x00\x01\x02zz\r\n", 7), false, V::Garbage, 0, "zz", 0},
    {"empty line", P::Shoutcast, "\r\n", false, V::Garbage, 0, "", 0},
    {"endless line", P::Shoutcast, QByteArray(TServerAnswer::kHeadLimit, 'x'), false, V::Garbage, 0, "", 0},
    {"shoutcast closed without a word", P::Shoutcast, "", true, V::Incomplete, 0, "", 0},
};

// Status is compared only for Refused and Accepted. Words are compared only when a verdict was
// reached and the row expects some. Consumed is compared only for Accepted. Message() must be
// empty exactly when the answer was accepted, so every other verdict carries text for the user.
TEST(ServerAnswer, JudgesEveryKindOfAnswer) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TServerAnswer a = TServerAnswer::Judge(c.protocol, c.received, c.closed);
    EXPECT_EQ(a.Verdict, c.verdict);
    if (c.verdict == V::Refused || c.verdict == V::Accepted) {
      EXPECT_EQ(a.Status, c.status);
    }
    if (c.verdict != V::Incomplete && !c.words.isEmpty()) {
      EXPECT_EQ(a.Words, c.words);
    }
    if (c.verdict == V::Accepted) {
      EXPECT_EQ(a.Consumed, c.consumed);
    }
    EXPECT_EQ(a.Message().isEmpty(), c.verdict == V::Accepted);
  }
}

// Cuts each good answer at every length from 0 up to one byte short, and expects Incomplete for
// each of them and Accepted only for the whole answer. For example, the Shoutcast answer at length
// 3 ("OK2") or 4 ("OK2\r") must still wait for its line to end.
TEST(ServerAnswer, EveryShorterPieceOfAGoodAnswerWaitsForMore) {
  const std::pair<P, QByteArray> answers[] = {
      {P::Icecast, "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 OK\r\nServer: Icecast 2.4.4\r\n\r\n"},
      {P::Shoutcast, "OK2\r\n"},
  };
  for (const auto& [protocol, answer] : answers) {
    for (qsizetype n = 0; n < answer.size(); ++n)
      EXPECT_EQ(TServerAnswer::Judge(protocol, answer.left(n)).Verdict, V::Incomplete) << answer.left(n).data();
    EXPECT_EQ(TServerAnswer::Judge(protocol, answer).Verdict, V::Accepted);
  }
}

// Each message must hold the program's own explanation for that kind of answer together with the
// line the server sent, such as "401 Authentication Required". The user then sees both the
// program's reading and the server's own words.
TEST(ServerAnswer, MessagesSayWhatTheServerSaidInItsOwnWords) {
  const struct {
    P protocol;
    QByteArray received;
    QStringList parts;
  } cases[] = {
      {P::Icecast, "HTTP/1.0 401 Authentication Required\r\n\r\n",
       {"パスワードを受け付けませんでした", "401 Authentication Required"}},
      {P::Icecast, "HTTP/1.0 403 Mountpoint in use\r\n\r\n", {"マウントポイント", "使用中", "403 Mountpoint in use"}},
      {P::Icecast, "HTTP/1.0 404 File Not Found\r\n\r\n", {"見つかりませんでした", "404 File Not Found"}},
      {P::Icecast, "HTTP/1.0 503 Busy\r\n\r\n", {"放送を受け付けませんでした", "503 Busy"}},
      {P::Icecast, "SSH-2.0-OpenSSH_9.2\r\n", {"理解できませんでした", "SSH-2.0-OpenSSH_9.2"}},
      {P::Shoutcast, "invalid password\r\n", {"パスワードを受け付けませんでした", "invalid password"}},
      {P::Shoutcast, "Server full\r\n", {"放送を受け付けませんでした", "Server full"}},
      {P::IcecastPut, "HTTP/1.1 405 Method Not Allowed\r\n", {"PUT", "対応していません", "405 Method Not Allowed"}},
  };
  for (const auto& c : cases) {
    const QString message = TServerAnswer::Judge(c.protocol, c.received).Message();
    for (const QString& part : c.parts) EXPECT_TRUE(message.contains(part)) << message.toStdString();
  }
}

TEST(ServerAnswer, ServerWordsAreCutAndCleaned) {
  // 5000 bytes of 'w' come back as exactly kWordsLimit characters.
  const QString words = TServerAnswer::CleanWords(QByteArray(5000, 'w'));
  EXPECT_EQ(words.size(), TServerAnswer::kWordsLimit);
  // Line breaks, escapes and direction overrides never reach the dialog.
  EXPECT_EQ(TServerAnswer::CleanWords("a\r\nb\x1b" "c\xe2\x80\xae" "d\xc2\x85" "e"), QStringLiteral("abcde"));
  // A cut never leaves half a character behind.
  const QString emoji = TServerAnswer::CleanWords("x" + QByteArray("\xF0\x9F\x98\x80").repeated(200));
  // Each emoji is two UTF-16 units after the one-unit "x". Cutting at the limit would end in half
  // a pair, so the whole pair goes and kWordsLimit - 1 units remain.
  EXPECT_EQ(emoji.size(), TServerAnswer::kWordsLimit - 1);
  EXPECT_FALSE(emoji.back().isHighSurrogate());
}

}  // namespace
