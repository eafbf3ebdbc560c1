#include "community/http_get.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <memory>

#include "net/capped_reply.h"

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
  QTimer cancelWatch;
  if (cancel) {
    QObject::connect(&cancelWatch, &QTimer::timeout, &loop, [&]() {
      if (cancel->load()) reply->abort();
    });
    cancelWatch.start(50);
  }
  if (!reply->isFinished() && !(cancel && cancel->load())) loop.exec();
  if (!reply->isFinished()) reply->abort();

  out.Status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  out.ContentEncoding = reply->rawHeader("Content-Encoding");
  if (capped->Exceeded()) {
    out.TooLarge = true;
    out.Error = TCappedReply::TooLargeText(
        request.What.isEmpty() ? request.Url.host() : request.What, request.MaxBytes);
  } else if (reply->error() == QNetworkReply::NoError && out.Status >= 200 && out.Status < 300) {
    out.Ok = true;
    out.Body = capped->Body();
  } else {
    out.Error = reply->error() == QNetworkReply::NoError ? QStringLiteral("HTTP %1").arg(out.Status)
                                                         : reply->errorString();
  }
  return out;
}
