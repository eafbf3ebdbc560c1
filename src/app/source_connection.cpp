#include "app/source_connection.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <csignal>

#include "app/app_error.h"

TSourceConnection::TSourceConnection(QObject* parent) : QObject(parent), FSocket(new QTcpSocket(this)) {
  // A write to a connection the server has just closed must come back as an
  // error, not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  connect(FSocket, &QTcpSocket::errorOccurred, this, &TSourceConnection::OnError);
  connect(FSocket, &QTcpSocket::bytesWritten, this, [this](qint64 n) { FWrittenTotal += static_cast<uint64_t>(n); });
}

TSourceConnection::~TSourceConnection() {
  FClosing = true;
  FSocket->abort();
}

void TSourceConnection::Connect(const QString& host, quint16 port, bool ipv6) {
  FSocket->abort();
  FFailed = false;
  FWrittenTotal = 0;
  FClosing = true;  // failures while connecting are thrown, not reported as a loss
  if (ipv6) {
    FSocket->connectToHost(QHostAddress(host), port);
  } else {
    FSocket->connectToHost(host, port, QIODevice::ReadWrite, QAbstractSocket::IPv4Protocol);
  }
  const bool ok = FSocket->waitForConnected(ConnectTimeoutMs);
  FClosing = false;
  if (!ok) {
    const QString text = FSocket->error() == QAbstractSocket::SocketTimeoutError
                             ? QStringLiteral("Socket Error: %1:%2 did not answer within %3 seconds.")
                                   .arg(host)
                                   .arg(port)
                                   .arg(ConnectTimeoutMs / 1000.0)
                             : ErrorText();
    FSocket->abort();
    throw ESocketError(text);
  }
}

void TSourceConnection::Write(const QByteArray& bytes) {
  if (!Connected()) return;
  const qint64 written = FSocket->write(bytes);
  if (written == bytes.size()) FSocket->flush();
  if (written != bytes.size() || FSocket->state() != QAbstractSocket::ConnectedState) {
    if (FFailed) return;  // already reported through Lost
    FFailed = true;
    const QString text = ErrorText();
    FSocket->abort();
    throw ESocketError(text);
  }
  SendSize += bytes.size();
}

void TSourceConnection::SetKeepAlive() { FSocket->setSocketOption(QAbstractSocket::KeepAliveOption, 1); }

void TSourceConnection::Disconnect() {
  if (FSocket->state() == QAbstractSocket::UnconnectedState) return;
  FClosing = true;
  FSocket->disconnectFromHost();
  if (FSocket->state() != QAbstractSocket::UnconnectedState) FSocket->waitForDisconnected(1000);
  FSocket->abort();
  FClosing = false;
}

qint64 TSourceConnection::PendingBytes() const { return FSocket->bytesToWrite(); }

bool TSourceConnection::Connected() const {
  return !FFailed && FSocket->state() == QAbstractSocket::ConnectedState;
}

void TSourceConnection::OnError() {
  if (FClosing || FFailed) return;
  FFailed = true;
  const QString text = ErrorText();
  FSocket->abort();
  emit Lost(text);
}

QString TSourceConnection::ErrorText() const {
  return QStringLiteral("Socket Error: %1").arg(FSocket->errorString());
}
