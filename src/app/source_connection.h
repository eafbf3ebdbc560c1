#pragma once
// The source connection to the streaming server: a TCP client on the main
// thread. Connect waits at most ConnectTimeoutMs (the window does not process
// events meanwhile, so nothing can re-enter a start); every write goes out to
// the socket at once. Nothing is ever read from the server.
//
// A connection reports its first failure exactly once: either a Write throws
// ESocketError, or Lost is emitted when the peer goes away between writes.
// Later writes on a failed connection are skipped (Connected() is false).

#include <QObject>
#include <QString>
#include <cstdint>

class QTcpSocket;

class TSourceConnection : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultConnectTimeoutMs = 10000;

  explicit TSourceConnection(QObject* parent = nullptr);
  ~TSourceConnection() override;

  // Connects over IPv4 to a host name or address, or over IPv6 when ipv6 is
  // set. Throws ESocketError on refusal, lookup failure or timeout.
  void Connect(const QString& host, quint16 port, bool ipv6);
  // Writes all bytes at once; throws ESocketError when the socket refuses them.
  // Counts them into SendSize.
  void Write(const QByteArray& bytes);
  // Socket-level keep-alive (SO_KEEPALIVE = 1).
  void SetKeepAlive();
  // Closes the connection; safe when not connected.
  void Disconnect();
  bool Connected() const;
  // Bytes the socket still holds because the system would not take them yet,
  // and bytes it has handed to the system since the connect: together they
  // show a server that stopped reading while the connection stays open.
  qint64 PendingBytes() const;
  uint64_t WrittenTotal() const { return FWrittenTotal; }

  int ConnectTimeoutMs = kDefaultConnectTimeoutMs;
  // Bytes written since the throughput display last reset it.
  int64_t SendSize = 0;

 signals:
  // The server closed the connection or the socket failed while connected.
  void Lost(const QString& errorText);

 private:
  void OnError();
  QString ErrorText() const;

  QTcpSocket* FSocket;
  bool FFailed = false;    // the first failure has been reported
  bool FClosing = false;   // our own Disconnect is running: not a loss
  uint64_t FWrittenTotal = 0;
};
