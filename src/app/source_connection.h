#pragma once
// The source connection to the streaming server. The socket lives on a thread
// of its own, so nothing the window does (a modal dialog, a long repaint)
// delays a byte on its way to the server, and opening or closing never blocks
// the caller.
//
// Open() starts connecting (at most ConnectTimeoutMs), sends the handshake
// and waits for the server's answer (at most ConnectTimeoutMs more); Opened
// follows on the owner's thread once the server accepted it, OpenFailed with
// a message for the user when it refused, said something we do not
// understand, closed or kept silent. Write() may be called
// from any thread: the bytes join a queue that the connection thread sends at
// once. What the server sends after the handshake is read and thrown away,
// never more than a small buffer at a time. The system's send buffer is kept
// to a few seconds of the stream, so a server that stops reading shows as
// PendingBytes() growing instead of vanishing into megabytes of kernel buffer;
// what the server's system has not acknowledged counts as pending too.
//
// A connection reports its first failure exactly once: OpenFailed while
// opening, Lost once open. Writes on a failed or closed connection are
// dropped.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/send_stall_watch.h"
#include "app/server_answer.h"

class TSourceLink;

class TSourceConnection : public QObject {
  Q_OBJECT
 public:
  static constexpr int kDefaultConnectTimeoutMs = 10000;

  struct TTarget {  // see TSourceTarget
    QString host;          // name or address (IPv6 without brackets)
    quint16 port = 0;
    bool ipv6 = false;     // connect over IPv6 (else IPv4 only)
    QByteArray handshake;  // sent as soon as the connection is up
    TServerAnswer::TProtocol protocol = TServerAnswer::TProtocol::Icecast;  // how the answer is judged
    QByteArray afterAnswer;  // sent once the server accepted the handshake (SHOUTcast headers)
    uint32_t bytesPerSecond = 0;  // the stream's rate, 0 when unknown: sizes the send buffer
    bool tls = false;             // TLS after the connect (the server's certificate is checked)
    QByteArray pinnedSha256;      // "AB:CD:..." of the server's certificate; empty: the system's authorities
    QByteArray fallbackHandshake; // sent on a second connection when the server does not know the method
  };

  explicit TSourceConnection(QObject* parent = nullptr);
  ~TSourceConnection() override;  // closes and waits for the connection threads

  // Owner's thread. Closes a running connection, then starts opening this one.
  void Open(const TTarget& target);
  // Any thread. Never waits.
  void Write(const QByteArray& bytes);
  // Owner's thread. Never waits: bytes still queued get a second to leave,
  // then the connection thread closes the socket.
  void Close();

  bool Connected() const;  // open, not failed, not closed
  bool Opening() const;
  // Bytes written here that the server's side has not acknowledged yet:
  // queued here, or in the system's send buffer.
  qint64 PendingBytes() const;
  // Bytes handed to the system since the connection opened.
  uint64_t WrittenTotal() const;
  // What the stall watch looks at (all zero without a connection).
  TSendProgress SendProgress() const;
  // Bytes handed to the system since the last call (the throughput display).
  int64_t TakeSendSize();
  // The method of the handshake the server took on the last connection that
  // opened ("PUT" or "SOURCE"; empty for SHOUTcast and until one opened).
  QByteArray AcceptedMethod() const { return FAcceptedMethod; }

  int ConnectTimeoutMs = kDefaultConnectTimeoutMs;

 signals:
  void Opened();
  void OpenFailed(const QString& errorText);
  // Right before OpenFailed when the server's TLS certificate was refused:
  // `fingerprint` ("AB:CD:...", SHA-256 of the certificate the server showed)
  // is what a pin would hold; `changed` is true when it differs from the
  // pinned one, false when it is not trusted and nothing was pinned.
  void CertificateRefused(const QString& fingerprint, bool changed);
  // The server closed the connection or the socket failed while open.
  void Lost(const QString& errorText);

 private:
  void ReapFinishedLinks();
  void OnLinkOpened(uint64_t generation);
  void OnLinkFailed(uint64_t generation, bool whileOpening, const QString& text);
  void OnCertificateRefused(uint64_t generation, const QByteArray& fingerprint, bool changed);

  std::shared_ptr<TSourceLink> FLink;             // the current connection, if any
  std::vector<std::shared_ptr<TSourceLink>> FRetiring;  // closing in the background
  uint64_t FGeneration = 0;
  QByteArray FAcceptedMethod;
};
