// The connection's errors as the DJ reads them: Japanese, naming the server,
// with what to check, and no word of the socket layer's English.
#include "net/socket_error_text.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <cerrno>

namespace {

// Brackets open and close in pairs, full-width and ASCII alike.
bool Balanced(const QString& text) {
  int round = 0, full = 0, corner = 0;
  for (const QChar c : text) {
    round += c == u'(' ? 1 : c == u')' ? -1 : 0;
    full += c == u'（' ? 1 : c == u'）' ? -1 : 0;
    corner += c == u'「' ? 1 : c == u'」' ? -1 : 0;
    if (round < 0 || full < 0 || corner < 0) return false;
  }
  return round == 0 && full == 0 && corner == 0;
}

// ASCII words other than the server's own name and an errno name.
QStringList EnglishWords(QString text, const QString& host) {
  text.remove(host);
  text.remove(QRegularExpression(QStringLiteral("\\bE[A-Z0-9]+\\b")));
  QStringList words;
  for (const auto& m : QRegularExpression(QStringLiteral("[A-Za-z]{3,}")).globalMatch(text))
    words << m.captured();
  words.removeAll(QStringLiteral("ETC"));
  return words;
}

}  // namespace

TEST(SocketErrorText, EveryTextIsJapaneseNamesTheServerAndAdvises) {
  const QString host = QStringLiteral("radio.example.net");
  const struct {
    const char* what;
    QString text;
    const char* says;
  } cases[] = {
      {"refused", TSocketErrorText::FromErrno(ECONNREFUSED, host, 8000), "接続を断られました"},
      {"reset", TSocketErrorText::FromErrno(ECONNRESET, host, 8000), "接続を切りました"},
      {"broken pipe", TSocketErrorText::FromErrno(EPIPE, host, 8000), "接続を切りました"},
      {"timed out", TSocketErrorText::FromErrno(ETIMEDOUT, host, 8000), "時間切れ"},
      {"network", TSocketErrorText::FromErrno(ENETUNREACH, host, 8000), "ネットワークにつながっていない"},
      {"host", TSocketErrorText::FromErrno(EHOSTUNREACH, host, 8000), "経路がありません"},
      {"other errno", TSocketErrorText::FromErrno(EIO, host, 8000), "エラー番号 5 EIO"},
      {"closed", TSocketErrorText::ClosedByServer(host, 8000), "接続を切りました"},
      {"not found", TSocketErrorText::HostNotFound(host), "見つかりません"},
      {"connect wait", TSocketErrorText::ConnectTimeout(host, 8000, 10), "10 秒以内に応答しませんでした"},
      {"handshake wait", TSocketErrorText::HandshakeTimeout(host, 8000, 10), "10 秒以内に放送の開始要求"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const QString prefixed = TSocketErrorText::Prefixed(c.text);
    EXPECT_TRUE(prefixed.startsWith(QStringLiteral("接続エラー: "))) << prefixed.toStdString();
    EXPECT_TRUE(c.text.contains(QString::fromUtf8(c.says))) << c.text.toStdString();
    EXPECT_TRUE(c.text.contains(host)) << c.text.toStdString();
    EXPECT_TRUE(c.text.contains(QStringLiteral("確認")) || c.text.contains(QStringLiteral("やり直して")) ||
                c.text.contains(QStringLiteral("始めてください")))
        << "no advice: " << c.text.toStdString();
    EXPECT_TRUE(Balanced(prefixed)) << prefixed.toStdString();
    EXPECT_TRUE(c.text.endsWith(QStringLiteral("。"))) << c.text.toStdString();
    EXPECT_EQ(EnglishWords(c.text, host), QStringList()) << c.text.toStdString();
  }
  // Qt's socket errors in a few Japanese words, for a sentence around them.
  for (const auto error : {QAbstractSocket::ConnectionRefusedError, QAbstractSocket::RemoteHostClosedError,
                           QAbstractSocket::HostNotFoundError, QAbstractSocket::SocketTimeoutError,
                           QAbstractSocket::NetworkError, QAbstractSocket::UnknownSocketError}) {
    const QString reason = TSocketErrorText::Reason(error);
    EXPECT_EQ(EnglishWords(reason, host), QStringList()) << reason.toStdString();
    EXPECT_TRUE(Balanced(reason)) << reason.toStdString();
  }
  // The port goes with the address where there is one.
  EXPECT_TRUE(TSocketErrorText::FromErrno(ECONNREFUSED, host, 8000).contains(host + QStringLiteral(":8000")));
}
