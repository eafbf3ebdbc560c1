#pragma once
// One TLS session (OpenSSL) on a connected non-blocking socket that its caller
// owns and polls. Plain C++ apart from Qt's value types; no thread of its own.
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

struct ssl_st;
struct ssl_ctx_st;
struct x509_store_ctx_st;

class TTlsClient {
 public:
  enum class TIo { Done, WantRead, WantWrite, Closed, Failed };
  enum class TCertificate { Unchecked, Trusted, Untrusted, Changed };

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
  // session or the connection), Failed (ErrorNumber() may tell more).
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
  TCertificate Certificate() const { return FCertificate; }
  QByteArray PeerFingerprint() const { return FPeerFingerprint; }
  // errno of the last Failed read or write, when the system reported one,
  // else OpenSSL's words for it (English; may be empty).
  int ErrorNumber() const { return FErrno; }
  QString FailureReason() const { return FFailure; }

  // "AB:CD:...": SHA-256 of `der`, upper-case hex pairs joined by colons, as
  // `openssl x509 -fingerprint -sha256` prints it.
  static QByteArray Fingerprint(const QByteArray& der);
  // The hex digits of a fingerprint text, upper case, without separators;
  // empty when it is not 64 hex digits.
  static QByteArray NormalizedFingerprint(const QByteArray& text);

 private:
  static int VerifyCallback(int preverifyOk, x509_store_ctx_st* store);
  int Verify(int preverifyOk, x509_store_ctx_st* store);
  TIo IoResult(int rc);
  void FailHandshake(int rc);

  const QString FHost;
  const QByteArray FPin;  // normalized, empty without a pin
  ssl_ctx_st* FContext = nullptr;
  ssl_st* FSsl = nullptr;
  QString FError;
  TCertificate FCertificate = TCertificate::Unchecked;
  QByteArray FPeerFingerprint;
  QString FVerifyReason;  // the first complaint of the chain's check
  int FErrno = 0;
  QString FFailure;
  bool FShutdown = false;
};
