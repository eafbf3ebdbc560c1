#pragma once
// A TLS session of libtavirel_tls.so on OpenSSL (see tls_module.h). Trust:
// without a pin, the system's authorities (OpenSSL's default places, or
// SSL_CERT_FILE/SSL_CERT_DIR as they are when the session is made) and the
// host name; with a pin, exactly the pinned leaf certificate and nothing else.

#include <string>

#include "tls/tls_module.h"

struct ssl_st;
struct ssl_ctx_st;
struct x509_store_ctx_st;

class TOpenSslSession : public TTlsSession {
 public:
  TOpenSslSession(int fd, const std::string& host, const std::string& pin);
  ~TOpenSslSession() override;
  TOpenSslSession(const TOpenSslSession&) = delete;
  TOpenSslSession& operator=(const TOpenSslSession&) = delete;

  bool Ready() const { return FSsl != nullptr; }

  TIo Handshake() override;
  int Read(char* buffer, int size, TIo* io) override;
  int Write(const char* data, int size, TIo* io) override;
  bool HasBuffered() const override;
  void Shutdown() override;
  TCertificate Certificate() const override { return FCertificate; }
  std::string PeerFingerprint() const override { return FPeerFingerprint; }
  std::string VerifyProblem() const override { return FVerifyProblem; }
  std::string FailureReason() const override { return FFailure; }
  int FailureErrno() const override { return FErrno; }

 private:
  static int VerifyCallback(int preverifyOk, x509_store_ctx_st* store);
  int Verify(int preverifyOk, x509_store_ctx_st* store);
  TIo IoResult(int rc);

  const std::string FPin;  // 64 upper-case hex digits, or empty
  ssl_ctx_st* FContext = nullptr;
  ssl_st* FSsl = nullptr;
  TCertificate FCertificate = TCertificate::Unchecked;
  std::string FPeerFingerprint;
  std::string FVerifyProblem;  // the first complaint of the chain's check
  std::string FFailure;
  int FErrno = 0;
  bool FShutdown = false;  // close_notify sent, or a fatal error forbids it
};
