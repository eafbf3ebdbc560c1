/*
 * Performs one blocking GET: it builds a QNetworkRequest from THttpGetRequest, hands the reply to
 * TCappedReply for the size limit, and spins a local QEventLoop until the reply finishes. Pinning
 * is enforced by two handlers on the reply, and cancellation by a 50 ms timer that polls the
 * atomic flag and aborts. The outcome is folded into a THttpGetReply, where a size overrun takes
 * precedence over other errors.
 */
#include "community/http_get.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <memory>

#include "net/capped_reply.h"
#include "net/tls_client.h"

namespace {

// Whether the server's certificate is the pinned one (hex digits, upper case).
bool ShowsPinned(QNetworkReply* reply, const QByteArray& pin) {
  const QSslCertificate peer = reply->sslConfiguration().peerCertificate();
  return !peer.isNull() && peer.digest(QCryptographicHash::Sha256).toHex().toUpper() == pin;
}

}  // namespace

THttpGetReply HttpGet(const THttpGetRequest& request, const std::atomic<bool>* cancel) {
  THttpGetReply out;
  if (!request.Url.isValid() || request.Url.host().isEmpty()) {
    out.Error = QStringLiteral("invalid URL: %1").arg(request.Url.toString());
    return out;
  }
  QNetworkAccessManager network;
  QNetworkRequest req(request.Url);
  for (const auto& [name, value] : request.Headers) req.setRawHeader(name, value);
  req.setTransferTimeout(request.TimeoutMs);
  req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
  std::unique_ptr<QNetworkReply> reply(network.get(req));
  auto* capped = new TCappedReply(reply.get(), request.MaxBytes);

  QEventLoop loop;
  QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
  const QByteArray pin = TTlsClient::NormalizedFingerprint(request.PinnedSha256);
  if (!pin.isEmpty()) {
    // Pinned: that certificate and no other, trusted by an authority or not
    // (the same rule as the source connection's).
    QNetworkReply* r = reply.get();
    // Two checks are needed: sslErrors covers a certificate the authorities reject, ignoring the
    // errors only if it is the pinned one; encrypted covers one they accept, aborting unless it is
    // the pinned one.
    QObject::connect(r, &QNetworkReply::sslErrors, r, [r, pin](const QList<QSslError>&) {
      if (ShowsPinned(r, pin)) r->ignoreSslErrors();
    });
    QObject::connect(r, &QNetworkReply::encrypted, r, [r, pin] {
      if (!ShowsPinned(r, pin)) r->abort();
    });
  }
  QTimer cancelWatch;
  if (cancel) {
    QObject::connect(&cancelWatch, &QTimer::timeout, &loop, [&]() {
      if (cancel->load()) reply->abort();
    });
    cancelWatch.start(50);
  }
  // Waiting is skipped when the reply has already finished or cancellation was set beforehand;
  // either way the next line aborts anything still running.
  if (!reply->isFinished() && !(cancel && cancel->load())) loop.exec();
  if (!reply->isFinished()) reply->abort();

  out.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  out.ContentEncoding = reply->rawHeader("Content-Encoding");
  // This is checked first, so an overrun reports the size message rather than the error of the
  // ended transfer.
  if (capped->Exceeded()) {
    out.TooLarge = true;
    out.Error = TCappedReply::TooLargeText(
        request.What.isEmpty() ? request.Url.host() : request.What, request.MaxBytes);
  } else if (reply->error() == QNetworkReply::NoError && out.Status >= 200 && out.Status < 300) {
    out.Ok = true;
    out.Body = capped->Body();
  } else {
    // For example, a reply without a network error but with status 304 gives "HTTP 304".
    out.Error = reply->error() == QNetworkReply::NoError ? QStringLiteral("HTTP %1").arg(out.Status)
                                                         : reply->errorString();
  }
  return out;
}
