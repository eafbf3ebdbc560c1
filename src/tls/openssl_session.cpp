#include "tls/openssl_session.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstring>

namespace {

bool IsAddress(const std::string& host) {
  unsigned char buffer[16];
  return ::inet_pton(AF_INET, host.c_str(), buffer) == 1 || ::inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// Why the chain's check failed, in the user's words where we know the case.
std::string VerifyReason(int error) {
  switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      return "自己署名の証明書です";
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      return "発行元が信頼できる認証局ではありません";
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return "有効期限が切れています";
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return "まだ有効期間になっていません";
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return "証明書がこのサーバー名のものではありません";
    default:
      return X509_verify_cert_error_string(error);
  }
}

std::string OpenSslReason() {
  const unsigned long code = ERR_peek_last_error();
  const char* reason = code ? ERR_reason_error_string(code) : nullptr;
  return reason ? reason : "";
}

// "AB:CD:...": SHA-256 of `der`, as `openssl x509 -fingerprint -sha256` prints it.
std::string Fingerprint(const unsigned char* der, int length) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (!EVP_Digest(der, static_cast<size_t>(length), digest, &size, EVP_sha256(), nullptr)) return {};
  static const char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    if (i) text += ':';
    text += kHex[digest[i] >> 4];
    text += kHex[digest[i] & 15];
  }
  return text;
}

std::string WithoutColons(const std::string& fingerprint) {
  std::string hex;
  for (char c : fingerprint)
    if (c != ':') hex += c;
  return hex;
}

}  // namespace

TOpenSslSession::TOpenSslSession(int fd, const std::string& host, const std::string& pin) : FPin(pin) {
  ERR_clear_error();
  FContext = SSL_CTX_new(TLS_client_method());
  if (!FContext) return;
  SSL_CTX_set_min_proto_version(FContext, TLS1_2_VERSION);
  // Read here, when the session is made: SSL_CERT_FILE/SSL_CERT_DIR as they are now.
  SSL_CTX_set_default_verify_paths(FContext);
  FSsl = SSL_new(FContext);
  if (!FSsl) return;
  SSL_set_app_data(FSsl, this);
  // Partial writes let the caller's queue shrink by what a record took; a
  // retried write may come from a different (grown) buffer.
  SSL_set_mode(FSsl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  SSL_set_fd(FSsl, fd);
  SSL_set_connect_state(FSsl);
  if (!IsAddress(host)) SSL_set_tlsext_host_name(FSsl, host.c_str());
  if (FPin.empty()) {
    X509_VERIFY_PARAM* param = SSL_get0_param(FSsl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (IsAddress(host))
      X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    else
      X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size());
  }
  SSL_set_verify(FSsl, SSL_VERIFY_PEER, &TOpenSslSession::VerifyCallback);
}

TOpenSslSession::~TOpenSslSession() {
  if (FSsl) SSL_free(FSsl);
  if (FContext) SSL_CTX_free(FContext);
}

int TOpenSslSession::VerifyCallback(int preverifyOk, x509_store_ctx_st* store) {
  SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* self = ssl ? static_cast<TOpenSslSession*>(SSL_get_app_data(ssl)) : nullptr;
  return self ? self->Verify(preverifyOk, store) : 0;
}

// Inside the handshake, on the caller's thread: once per certificate of the
// chain and once more per complaint.
int TOpenSslSession::Verify(int preverifyOk, x509_store_ctx_st* store) {
  if (FPeerFingerprint.empty()) {
    // The leaf, whatever the chain's check is looking at right now.
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    unsigned char* der = nullptr;
    const int length = leaf ? i2d_X509(leaf, &der) : -1;
    if (length > 0) FPeerFingerprint = Fingerprint(der, length);
    OPENSSL_free(der);
  }
  if (!FPin.empty()) {
    // Pinned: the leaf alone decides, authorities and names do not matter.
    const bool same = !FPeerFingerprint.empty() && WithoutColons(FPeerFingerprint) == FPin;
    FCertificate = same ? TCertificate::Trusted : TCertificate::Changed;
    return same ? 1 : 0;
  }
  if (!preverifyOk) {
    if (FVerifyProblem.empty()) FVerifyProblem = VerifyReason(X509_STORE_CTX_get_error(store));
    FCertificate = TCertificate::Untrusted;
    return 0;
  }
  if (FCertificate == TCertificate::Unchecked && X509_STORE_CTX_get_error_depth(store) == 0)
    FCertificate = TCertificate::Trusted;
  return 1;
}

TTlsSession::TIo TOpenSslSession::Handshake() {
  ERR_clear_error();
  errno = 0;
  const int rc = SSL_connect(FSsl);
  if (rc == 1) return TIo::Done;
  const TIo io = IoResult(rc);
  if (io == TIo::WantRead || io == TIo::WantWrite) return io;
  FShutdown = true;  // a session whose handshake failed is not shut down
  if (FFailure.empty() && (rc == 0 || io == TIo::Closed)) FFailure = "サーバーが接続を閉じました";
  if (FFailure.empty() && FErrno != 0) FFailure = std::strerror(FErrno);
  return TIo::Failed;
}

TTlsSession::TIo TOpenSslSession::IoResult(int rc) {
  switch (SSL_get_error(FSsl, rc)) {
    case SSL_ERROR_WANT_READ:
      return TIo::WantRead;
    case SSL_ERROR_WANT_WRITE:
      return TIo::WantWrite;
    case SSL_ERROR_ZERO_RETURN:
      return TIo::Closed;
    case SSL_ERROR_SYSCALL:
      // An end of the connection without close_notify, or a reset: the server is gone.
      FShutdown = true;
      FErrno = errno;
      FFailure = OpenSslReason();
      if (FErrno == 0 || FErrno == ECONNRESET || FErrno == EPIPE) return TIo::Closed;
      return TIo::Failed;
    default:
      FShutdown = true;
      FErrno = 0;
      // OpenSSL 3 reports an end of the connection without close_notify this
      // way: a server that went away, as far as we are concerned.
      if (ERR_GET_REASON(ERR_peek_error()) == SSL_R_UNEXPECTED_EOF_WHILE_READING) return TIo::Closed;
      FFailure = OpenSslReason();
      return TIo::Failed;
  }
}

int TOpenSslSession::Read(char* buffer, int size, TIo* io) {
  ERR_clear_error();
  errno = 0;
  const int n = SSL_read(FSsl, buffer, size);
  if (n > 0) {
    *io = TIo::Done;
    return n;
  }
  *io = IoResult(n);
  return 0;
}

int TOpenSslSession::Write(const char* data, int size, TIo* io) {
  if (size <= 0) {
    *io = TIo::Done;
    return 0;
  }
  ERR_clear_error();
  errno = 0;
  const int n = SSL_write(FSsl, data, size);
  if (n > 0) {
    *io = TIo::Done;
    return n;
  }
  *io = IoResult(n);
  return 0;
}

bool TOpenSslSession::HasBuffered() const { return SSL_pending(FSsl) > 0; }

void TOpenSslSession::Shutdown() {
  if (FShutdown) return;
  FShutdown = true;
  ERR_clear_error();
  SSL_shutdown(FSsl);  // sends close_notify if the socket takes it; the answer is not waited for
}
