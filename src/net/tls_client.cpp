/*
 * Wraps a session from the loaded TLS library around a socket the caller owns. The constructor
 * loads the library and creates the session. Handshake drives the session one step at a time,
 * polling the socket under a deadline and a cancellation check. FailHandshake turns the session's
 * certificate verdict into the message the user sees. Read, Write and the query methods pass
 * straight through to the session, and each has a fixed answer when no session exists.
 */
#include "net/tls_client.h"

#include <poll.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <algorithm>
#include <string>

#include "net/tls_library.h"
#include "platform/ignore_sigpipe.h"

namespace {
constexpr int kPollStepMs = 200;  // how often a waiting handshake looks at `cancelled`
}  // namespace

// If either the library load or the session creation fails, FSession stays null. Every later
// method checks for that, so the failure shows only through Error() and a false Handshake.
TTlsClient::TTlsClient(int fd, const QString& host, const QByteArray& pinnedSha256) : FFd(fd), FHost(host) {
  // OpenSSL writes to the socket with plain write(): a server that has gone
  // must give EPIPE, not end the program.
  IgnoreSigpipe();
  std::string error;
  const TTlsModuleApi* api = TTlsLibrary::Api(&error);
  if (!api) {
    FError = QString::fromStdString(error);
    return;
  }
  // A pin that does not normalize to 64 hex digits reaches the session as an empty string.
  FSession.reset(api->NewSession(fd, host.toStdString(), NormalizedFingerprint(pinnedSha256).toStdString()));
  if (!FSession) FError = QStringLiteral("暗号化通信 (TLS) を準備できませんでした。");
}

TTlsClient::~TTlsClient() = default;

// For example, "ab:cd:…" with 32 pairs gives 64 digits, returned in upper case. "AB:CD" gives only
// 4 digits and so returns empty. Any stray character, such as 'g', returns empty at once.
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

bool TTlsClient::Handshake(int timeoutMs, int wakeFd, const std::function<bool()>& cancelled) {
  if (!FSession) return false;  // FError says why
  QElapsedTimer clock;
  clock.start();
  // Each pass checks cancellation, advances the handshake one step, checks the deadline and then
  // polls. With timeoutMs 5000 and 4900 ms elapsed, the poll waits 100 ms. The next pass then
  // finds left <= 0, and the message reports 5 seconds.
  for (;;) {
    if (cancelled && cancelled()) {
      // Cleared so that a cancelled handshake leaves Error() empty, as the header promises.
      FError.clear();
      return false;
    }
    const TIo step = FSession->Handshake();
    if (step == TIo::Done) return true;
    // Any result other than Done, WantRead or WantWrite counts as a failed handshake.
    if (step != TIo::WantRead && step != TIo::WantWrite) {
      FailHandshake();
      return false;
    }
    const int64_t left = timeoutMs - clock.elapsed();
    if (left <= 0) {
      FError = QStringLiteral(
                   "サーバーとの暗号化通信 (TLS) が %1 秒以内に始まりませんでした (%2)。"
                   "サーバーが TLS に対応しているか、ポート番号を確認してください。")
                   .arg(timeoutMs / 1000.0)
                   .arg(FHost);
      return false;
    }
    // The session polls nothing itself: it said what it waits for.
    pollfd p[2] = {{FFd, static_cast<short>(step == TIo::WantRead ? POLLIN : POLLOUT), 0},
                   {wakeFd, POLLIN, 0}};
    // The wait is capped at kPollStepMs, so `cancelled` is checked at least every 200 ms even
    // without a wakeFd. Poll errors and timeouts simply go round the loop again.
    if (::poll(p, wakeFd >= 0 ? 2 : 1, static_cast<int>(std::min<int64_t>(left, kPollStepMs))) > 0 &&
        wakeFd >= 0 && p[1].revents) {
      // The wake descriptor is emptied so it does not stay readable and make every later poll
      // return at once. The loop ends when read returns 0 or -1.
      char drain[64];
      while (::read(wakeFd, drain, sizeof drain) > 0) {
      }
    }
  }
}

void TTlsClient::FailHandshake() {
  const QString fingerprint = QString::fromStdString(FSession->PeerFingerprint());
  // Changed and Untrusted get their own messages, which carry the peer fingerprint the user can
  // pin. Every other verdict falls through to the generic reason, and an empty reason drops the
  // bracketed part.
  switch (FSession->Certificate()) {
    case TCertificate::Changed:
      FError = QStringLiteral(
                   "サーバーの証明書が以前と変わっています。サーバーの管理者に変更を確かめてから、"
                   "新しい証明書を登録し直してください（%1、新しい証明書の SHA-256: %2）。")
                   .arg(FHost, fingerprint);
      return;
    case TCertificate::Untrusted:
      FError = QStringLiteral(
                   "サーバーの証明書を確認できませんでした（%1）。信頼できるサーバーであれば、"
                   "この証明書を登録すると接続できます（%2、SHA-256: %3）。")
                   .arg(QString::fromStdString(FSession->VerifyProblem()), FHost, fingerprint);
      return;
    default:
      break;
  }
  const QString reason = QString::fromStdString(FSession->FailureReason());
  FError = QStringLiteral(
               "サーバーと暗号化通信 (TLS) を始められませんでした%1 (%2)。"
               "サーバーが TLS に対応しているか、ポート番号を確認してください。")
               .arg(reason.isEmpty() ? QString() : QStringLiteral("（%1）").arg(reason), FHost);
}

int TTlsClient::Read(char* buffer, int size, TIo* io) {
  // Without a session this reports Failed with 0 bytes, the same shape as a failed read.
  if (!FSession) {
    *io = TIo::Failed;
    return 0;
  }
  return FSession->Read(buffer, size, io);
}

int TTlsClient::Write(const char* data, int size, TIo* io) {
  if (!FSession) {
    *io = TIo::Failed;
    return 0;
  }
  return FSession->Write(data, size, io);
}

bool TTlsClient::HasBuffered() const { return FSession && FSession->HasBuffered(); }

void TTlsClient::Shutdown() {
  if (FSession) FSession->Shutdown();
}

TTlsClient::TCertificate TTlsClient::Certificate() const {
  return FSession ? FSession->Certificate() : TCertificate::Unchecked;
}

QByteArray TTlsClient::PeerFingerprint() const {
  return FSession ? QByteArray::fromStdString(FSession->PeerFingerprint()) : QByteArray();
}

int TTlsClient::ErrorNumber() const { return FSession ? FSession->FailureErrno() : 0; }

QString TTlsClient::FailureReason() const {
  return FSession ? QString::fromStdString(FSession->FailureReason()) : QString();
}
