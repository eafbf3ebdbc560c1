/*
 * Turns source-connection failures into Japanese sentences that name the server address and say
 * what to check. FromErrno picks a sentence per errno, sends reset and broken pipe to
 * ClosedByServer, and gives any other number a general sentence with the number and, when known,
 * its symbolic name. The two Reason overloads return short phrases without a full stop, the
 * network-reply one reusing the socket one where the meanings match. None of the builders adds the
 * Prefixed heading; the caller wraps the text.
 */
#include "net/socket_error_text.h"

#include <cerrno>
#include <cstring>

namespace {

// A port of 0 or below leaves the host alone: ("radio", 8000) gives "radio:8000", ("radio", 0)
// gives "radio".
QString Address(const QString& host, int port) {
  return port > 0 ? QStringLiteral("%1:%2").arg(host).arg(port) : host;
}

}  // namespace

QString TSocketErrorText::Prefixed(const QString& text) { return QStringLiteral("接続エラー: %1").arg(text); }

QString TSocketErrorText::FromErrno(int error, const QString& host, int port) {
  const QString at = Address(host, port);
  switch (error) {
    case ECONNREFUSED:
      return QStringLiteral(
                 "サーバー %1 に接続を断られました。サーバー名とポート番号が正しいか、"
                 "サーバーが動いているかを確認してください。")
          .arg(at);
    // Both mean the peer ended the connection, so they share the text that a plain end of stream
    // also gets.
    case ECONNRESET:
    case EPIPE:
      return ClosedByServer(host, port);
    case ETIMEDOUT:
      return QStringLiteral(
                 "サーバー %1 との通信が時間切れになりました。ネットワークの状態と、"
                 "ファイアウォールがこのポートを通すかを確認してください。")
          .arg(at);
    case ENETUNREACH:
    case ENETDOWN:
      return QStringLiteral(
                 "ネットワークにつながっていないため、サーバー %1 に届きません。"
                 "パソコンのネットワーク接続を確認してください。")
          .arg(at);
    case EHOSTUNREACH:
      return QStringLiteral(
                 "サーバー %1 までの経路がありません。サーバー名と、"
                 "ネットワークやファイアウォールの設定を確認してください。")
          .arg(at);
    case EADDRNOTAVAIL:
      return QStringLiteral(
                 "サーバー %1 に接続するためのアドレスを用意できませんでした。"
                 "サーバー名を確認し、しばらく待ってからやり直してください。")
          .arg(at);
    default: {
      // The errno's name (for example EIO) lets a helper look it up; its
      // description would be English.
      const char* name = strerrorname_np(error);
      // %2 takes the number and %3 either a space and the symbolic name or nothing, since
      // strerrorname_np returns null for a number it does not know.
      return QStringLiteral(
                 "サーバー %1 との通信でエラーが起きました（エラー番号 %2%3）。"
                 "ネットワークの状態を確認してから、もう一度放送を始めてください。")
          .arg(at)
          .arg(error)
          .arg(name ? QStringLiteral(" ") + QString::fromLatin1(name) : QString());
    }
  }
}

// Used with no errno as well, so it takes only the address.
QString TSocketErrorText::ClosedByServer(const QString& host, int port) {
  return QStringLiteral(
             "サーバー %1 が接続を切りました。サーバーが止まったか、サーバーの管理者に"
             "切断されたか、サーバーの制限（同時接続数や放送時間）にかかった可能性があります。"
             "「切れたら再接続」をオンにしておくと自動でつなぎ直します。続くときはサーバーの管理者に"
             "確認してください。")
      .arg(Address(host, port));
}

QString TSocketErrorText::HostNotFound(const QString& host) {
  return QStringLiteral(
             "サーバー「%1」が見つかりません。サーバー名のつづりと、"
             "インターネットへの接続を確認してください。")
      .arg(host);
}

// QString::arg on a double uses its shortest form, so 10.0 appears as "10" and 2.5 as "2.5".
QString TSocketErrorText::ConnectTimeout(const QString& host, int port, double seconds) {
  return QStringLiteral(
             "サーバー %1 が %2 秒以内に応答しませんでした。サーバー名とポート番号、"
             "ファイアウォールの設定を確認してください。")
      .arg(Address(host, port))
      .arg(seconds);
}

QString TSocketErrorText::HandshakeTimeout(const QString& host, int port, double seconds) {
  return QStringLiteral(
             "サーバー %1 が %2 秒以内に放送の開始要求を受け取りませんでした。"
             "サーバーが混雑しているか止まっています。しばらく待ってからやり直してください。")
      .arg(Address(host, port))
      .arg(seconds);
}

// Meant for brackets after a sentence, so each phrase has no full stop; the four proxy errors
// share one phrase and any other value shows the enum's number.
QString TSocketErrorText::Reason(QAbstractSocket::SocketError error) {
  switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
      return QStringLiteral("接続を断られました");
    case QAbstractSocket::RemoteHostClosedError:
      return QStringLiteral("相手が接続を切りました");
    case QAbstractSocket::HostNotFoundError:
      return QStringLiteral("サーバー名が見つかりません");
    case QAbstractSocket::SocketTimeoutError:
      return QStringLiteral("応答がなく時間切れになりました");
    case QAbstractSocket::NetworkError:
      return QStringLiteral("ネットワークにつながっていません");
    case QAbstractSocket::SocketAccessError:
      return QStringLiteral("接続が許可されていません");
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
      return QStringLiteral("プロキシにつながりません");
    default:
      return QStringLiteral("通信エラー（番号 %1）").arg(static_cast<int>(error));
  }
}

// The reply enum numbers differently from the socket enum, so the default shows the reply's own
// number; cancelling and a failed TLS handshake have phrases of their own.
QString TSocketErrorText::Reason(QNetworkReply::NetworkError error) {
  switch (error) {
    case QNetworkReply::ConnectionRefusedError:
      return Reason(QAbstractSocket::ConnectionRefusedError);
    case QNetworkReply::RemoteHostClosedError:
      return Reason(QAbstractSocket::RemoteHostClosedError);
    case QNetworkReply::HostNotFoundError:
      return Reason(QAbstractSocket::HostNotFoundError);
    case QNetworkReply::TimeoutError:
      return Reason(QAbstractSocket::SocketTimeoutError);
    case QNetworkReply::OperationCanceledError:
      return QStringLiteral("途中で取りやめました");
    case QNetworkReply::SslHandshakeFailedError:
      return QStringLiteral("暗号化 (TLS) の接続を確立できませんでした");
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
      return Reason(QAbstractSocket::NetworkError);
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
      // Every proxy error, authentication included, maps to the one proxy phrase.
      return Reason(QAbstractSocket::ProxyNotFoundError);
    default:
      return QStringLiteral("通信エラー（番号 %1）").arg(static_cast<int>(error));
  }
}
