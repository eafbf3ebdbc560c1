#pragma once
// What went wrong on the source connection, in plain Japanese with what to
// check next. The socket layer's own words (errno texts, English) never reach
// the user; the server is named so the DJ sees which address was tried.

#include <QAbstractSocket>
#include <QNetworkReply>
#include <QString>

class TSocketErrorText {
 public:
  // Every text starts with this, so a log or the status line shows at a glance
  // that the connection failed.
  static QString Prefixed(const QString& text);
  // An error number of connect/send/recv/poll.
  static QString FromErrno(int error, const QString& host, int port);
  // The server ended the connection (an end of stream, ECONNRESET or EPIPE).
  static QString ClosedByServer(const QString& host, int port);
  static QString HostNotFound(const QString& host);
  static QString ConnectTimeout(const QString& host, int port, double seconds);
  static QString HandshakeTimeout(const QString& host, int port, double seconds);
  // A few words for a Qt socket's error, to go in brackets after a sentence
  // that says what failed (Qt's own errorString() is English).
  static QString Reason(QAbstractSocket::SocketError error);
  // The same for an HTTP request that got no answer.
  static QString Reason(QNetworkReply::NetworkError error);
};
