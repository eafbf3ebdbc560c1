#pragma once
// One TLS session on a connected non-blocking socket that its caller owns and
// polls. No thread of its own. The session itself lives in libtavirel_tls.so
// (OpenSSL), loaded the first time one is made; this class adds the
// handshake's deadline and the user's words for what went wrong.
//
// Trust: without a pin, the server's chain must lead to one of the system's
// authorities (OpenSSL's default places; SSL_CERT_FILE and SSL_CERT_DIR name
// others) and the certificate must name the host (a DNS name, or the address
// for an IP literal, which gets no SNI). With a pin, the server's leaf
// certificate is accepted if and only if its SHA-256 fingerprint equals the
// pin: a self-signed server the user has confirmed once works without any
// authority, and any other certificate is refused as changed. Either way a
// refused certificate leaves its fingerprint in PeerFingerprint(), so the
// caller can offer to pin it.
//
// Read and Write never block: they report that the socket must become
// readable or writable first, so the caller's poll loop stays in charge.
// After a Write that wants to wait, the next Write must offer at least the
// same bytes again (more may follow them).

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

#include "tls/tls_module.h"

class TTlsClient {
 public:
  using TIo = TTlsSession::TIo;
  using TCertificate = TTlsSession::TCertificate;

  // `host` as the user wrote it (IPv6 without brackets); `pinnedSha256` in
  // the fingerprint text below, empty to trust the system's authorities.
  // The socket is not owned and never closed here.
  TTlsClient(int fd, const QString& host, const QByteArray& pinnedSha256);
  ~TTlsClient();
  TTlsClient(const TTlsClient&) = delete;
  TTlsClient& operator=(const TTlsClient&) = delete;

  // Runs the handshake until it is done (true), fails, `timeoutMs` pass or
  // `cancelled` says so (false; Error() tells why, empty when cancelled).
  // `wakeFd`, when not -1, is polled too: readable means look at `cancelled`.
  bool Handshake(int timeoutMs, int wakeFd, const std::function<bool()>& cancelled);

  // Bytes read (> 0), or 0 with *io saying what happened: WantRead/WantWrite
  // (try again once the socket is ready), Closed (the server ended the
  // session or the connection), Failed (ErrorNumber() or FailureReason() may tell more).
  int Read(char* buffer, int size, TIo* io);
  // Bytes taken (> 0; perhaps fewer than offered), or 0 with *io as for Read.
  int Write(const char* data, int size, TIo* io);
  // Decrypted bytes waiting inside the session: the socket may look idle.
  bool HasBuffered() const;
  // Tells the server the session ends (close_notify), once; never waits.
  void Shutdown();

  // After a failed handshake: what the user is told (Japanese), and what the
  // server's certificate had to do with it.
  QString Error() const { return FError; }
  TCertificate Certificate() const;
  QByteArray PeerFingerprint() const;
  // errno of the last Failed read or write, when the system reported one,
  // else OpenSSL's words for it (English; may be empty).
  int ErrorNumber() const;
  QString FailureReason() const;

  // The hex digits of a fingerprint text ("AB:CD:...", as
  // `openssl x509 -fingerprint -sha256` prints it; case, colons and blanks
  // do not matter), upper case, without separators; empty when it is not 64
  // hex digits.
  static QByteArray NormalizedFingerprint(const QByteArray& text);

 private:
  void FailHandshake();

  const int FFd;
  const QString FHost;
  std::unique_ptr<TTlsSession> FSession;  // null when the library or OpenSSL failed
  QString FError;
};
