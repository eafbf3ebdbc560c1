#include "net/tls_client.h"

#include <arpa/inet.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/ignore_sigpipe.h"

namespace {

constexpr int kPollStepMs = 200;  // how often a waiting handshake looks at `cancelled`

bool IsAddress(const QByteArray& host) {
  unsigned char buffer[16];
  return ::inet_pton(AF_INET, host.constData(), buffer) == 1 || ::inet_pton(AF_INET6, host.constData(), buffer) == 1;
}

// Why the chain's check failed, in the user's words where we know the case.
QString VerifyReason(int error) {
  switch (error) {
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      return QStringLiteral("自己署名の証明書です");
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
    case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
      return QStringLiteral("発行元が信頼できる認証局ではありません");
    case X509_V_ERR_CERT_HAS_EXPIRED:
      return QStringLiteral("有効期限が切れています");
    case X509_V_ERR_CERT_NOT_YET_VALID:
      return QStringLiteral("まだ有効期間になっていません");
    case X509_V_ERR_HOSTNAME_MISMATCH:
    case X509_V_ERR_IP_ADDRESS_MISMATCH:
      return QStringLiteral("証明書がこのサーバー名のものではありません");
    default:
      return QString::fromLatin1(X509_verify_cert_error_string(error));
  }
}

QString OpenSslReason() {
  const unsigned long code = ERR_peek_last_error();
  if (code == 0) return QString();
  const char* reason = ERR_reason_error_string(code);
  return reason ? QString::fromLatin1(reason) : QString();
}

}  // namespace

TTlsClient::TTlsClient(int fd, const QString& host, const QByteArray& pinnedSha256)
    : FHost(host), FPin(NormalizedFingerprint(pinnedSha256)) {
  // OpenSSL writes to the socket with plain write(): a server that has gone
  // must give EPIPE, not end the program.
  IgnoreSigpipe();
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
  const QByteArray name = host.toUtf8();
  if (!IsAddress(name)) SSL_set_tlsext_host_name(FSsl, name.constData());
  if (FPin.isEmpty()) {
    X509_VERIFY_PARAM* param = SSL_get0_param(FSsl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    if (IsAddress(name)) X509_VERIFY_PARAM_set1_ip_asc(param, name.constData());
    else X509_VERIFY_PARAM_set1_host(param, name.constData(), static_cast<size_t>(name.size()));
  }
  SSL_set_verify(FSsl, SSL_VERIFY_PEER, &TTlsClient::VerifyCallback);
}

TTlsClient::~TTlsClient() {
  if (FSsl) SSL_free(FSsl);
  if (FContext) SSL_CTX_free(FContext);
}

QByteArray TTlsClient::Fingerprint(const QByteArray& der) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!EVP_Digest(der.constData(), static_cast<size_t>(der.size()), digest, &length, EVP_sha256(), nullptr))
    return {};
  return QByteArray(reinterpret_cast<const char*>(digest), length).toHex(':').toUpper();
}

QByteArray TTlsClient::NormalizedFingerprint(const QByteArray& text) {
  QByteArray hex;
  for (char c : text) {
    if (c == ':' || c == ' ' || c == '\t') continue;
    const bool digit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!digit) return {};
    hex += c;
  }
  return hex.size() == 64 ? hex.toUpper() : QByteArray();
}

int TTlsClient::VerifyCallback(int preverifyOk, x509_store_ctx_st* store) {
  SSL* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  auto* self = ssl ? static_cast<TTlsClient*>(SSL_get_app_data(ssl)) : nullptr;
  return self ? self->Verify(preverifyOk, store) : 0;
}

// OpenSSL's thread (the caller's), inside the handshake; once per certificate
// of the chain and once more per complaint.
int TTlsClient::Verify(int preverifyOk, x509_store_ctx_st* store) {
  if (FPeerFingerprint.isEmpty()) {
    // The leaf, whatever the chain's check is looking at right now.
    X509* leaf = X509_STORE_CTX_get0_cert(store);
    unsigned char* der = nullptr;
    const int length = leaf ? i2d_X509(leaf, &der) : -1;
    if (length > 0) FPeerFingerprint = Fingerprint(QByteArray(reinterpret_cast<const char*>(der), length));
    OPENSSL_free(der);
  }
  if (!FPin.isEmpty()) {
    // Pinned: the leaf alone decides, authorities and names do not matter.
    const bool same = !FPeerFingerprint.isEmpty() && NormalizedFingerprint(FPeerFingerprint) == FPin;
    FCertificate = same ? TCertificate::Trusted : TCertificate::Changed;
    return same ? 1 : 0;
  }
  if (!preverifyOk) {
    if (FVerifyReason.isEmpty())
      FVerifyReason = VerifyReason(X509_STORE_CTX_get_error(store));
    FCertificate = TCertificate::Untrusted;
    return 0;
  }
  if (FCertificate == TCertificate::Unchecked && X509_STORE_CTX_get_error_depth(store) == 0)
    FCertificate = TCertificate::Trusted;
  return 1;
}

bool TTlsClient::Handshake(int timeoutMs, int wakeFd, const std::function<bool()>& cancelled) {
  if (!FSsl) {
    FError = QStringLiteral("暗号化通信 (TLS) を準備できませんでした。");
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  for (;;) {
    if (cancelled && cancelled()) {
      FError.clear();
      return false;
    }
    ERR_clear_error();
    const int rc = SSL_connect(FSsl);
    if (rc == 1) return true;
    const int error = SSL_get_error(FSsl, rc);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
      FailHandshake(rc);
      return false;
    }
    const int64_t left = timeoutMs - clock.elapsed();
    if (left <= 0) {
      FError = QStringLiteral("サーバーとの暗号化通信 (TLS) が %1 秒以内に始まりませんでした (%2)。"
                              "サーバーが TLS に対応しているか、ポート番号を確認してください。")
                   .arg(timeoutMs / 1000.0)
                   .arg(FHost);
      return false;
    }
    pollfd p[2] = {{SSL_get_fd(FSsl), static_cast<short>(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0},
                   {wakeFd, POLLIN, 0}};
    if (::poll(p, wakeFd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left, kPollStepMs))) > 0 &&
        wakeFd >= 0 && p[1].revents) {
      char drain[64];
      while (::read(wakeFd, drain, sizeof drain) > 0) {
      }
    }
  }
}

void TTlsClient::FailHandshake(int rc) {
  FErrno = errno;
  FShutdown = true;  // after a fatal error the session must not be shut down
  const QString fingerprint = QString::fromLatin1(FPeerFingerprint);
  switch (FCertificate) {
    case TCertificate::Changed:
      FError = QStringLiteral("サーバーの証明書が以前と変わっています。サーバーの管理者に変更を確かめてから、"
                              "新しい証明書を登録し直してください（%1、新しい証明書の SHA-256: %2）。")
                   .arg(FHost, fingerprint);
      return;
    case TCertificate::Untrusted:
      FError = QStringLiteral("サーバーの証明書を確認できませんでした（%1）。信頼できるサーバーであれば、"
                              "この証明書を登録すると接続できます（%2、SHA-256: %3）。")
                   .arg(FVerifyReason, FHost, fingerprint);
      return;
    default:
      break;
  }
  QString reason = OpenSslReason();
  if (reason.isEmpty() && rc == 0) reason = QStringLiteral("サーバーが接続を閉じました");
  if (reason.isEmpty() && FErrno != 0) reason = QString::fromLocal8Bit(strerror(FErrno));
  FError = QStringLiteral("サーバーと暗号化通信 (TLS) を始められませんでした%1 (%2)。"
                          "サーバーが TLS に対応しているか、ポート番号を確認してください。")
               .arg(reason.isEmpty() ? QString() : QStringLiteral("（%1）").arg(reason), FHost);
}

TTlsClient::TIo TTlsClient::IoResult(int rc) {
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

int TTlsClient::Read(char* buffer, int size, TIo* io) {
  if (!FSsl) {
    *io = TIo::Failed;
    return 0;
  }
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

int TTlsClient::Write(const char* data, int size, TIo* io) {
  if (!FSsl || size <= 0) {
    *io = FSsl ? TIo::Done : TIo::Failed;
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

bool TTlsClient::HasBuffered() const { return FSsl && SSL_pending(FSsl) > 0; }

void TTlsClient::Shutdown() {
  if (!FSsl || FShutdown) return;
  FShutdown = true;
  ERR_clear_error();
  SSL_shutdown(FSsl);  // sends close_notify if the socket takes it; the answer is not waited for
}
