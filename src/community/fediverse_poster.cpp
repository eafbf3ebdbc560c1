/*
 * Sends one status to a Mastodon-compatible server. Post checks the address and token, posts JSON
 * through the member QNetworkAccessManager and keeps the reply in FReply. Either the reply's
 * finished handler or a zero-delay timer for early failures calls Finish. Finish stores
 * LastHttpStatus and LastError and emits Done. Abort detaches and cancels the pending reply so
 * that its handler never reports.
 */
#include "community/fediverse_poster.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>

#include "net/socket_error_text.h"

TFediversePoster::TFediversePoster(QObject* parent) : QObject(parent) {}

// Aborting here disconnects the pending reply, so its finished handler cannot run on a destroyed
// object.
TFediversePoster::~TFediversePoster() { Abort(); }

std::optional<QUrl> TFediversePoster::StatusesUrl(const QString& server) {
  QString text = server.trimmed();
  if (text.isEmpty()) return std::nullopt;
  if (!text.contains(QLatin1String("://"))) text.prepend(QStringLiteral("https://"));
  QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty() ||
      (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))
    return std::nullopt;
  QString path = url.path();
  while (path.endsWith(QLatin1Char('/'))) path.chop(1);
  url.setPath(path + QStringLiteral("/api/v1/statuses"));
  // A query or fragment in the typed address is dropped so it never reaches the endpoint.
  url.setQuery(QString());
  url.setFragment(QString());
  return url;
}

QString TFediversePoster::ExplainFailure(int status, const QByteArray& body, const QString& networkError) {
  if (status >= 200 && status < 300) return QString();
  // Status 0 means no HTTP answer arrived, so the network error is shown instead of a status text.
  if (status == 0)
    return QStringLiteral("Fediverseのサーバーに接続できませんでした: ") + networkError;
  // Mastodon answers failures as {"error": "..."}.
  const QString detail = QJsonDocument::fromJson(body).object().value(QStringLiteral("error")).toString();
  QString text;
  if (status == 401 || status == 403)
    text = QStringLiteral("Fediverseのサーバーがアクセストークンを受け付けませんでした (Code=%1)。"
                          "サーバーの設定画面でトークンを作り直し、貼り付け直してください。")
               .arg(status);
  else if (status == 404)
    text = QStringLiteral("Fediverseのサーバーに投稿の窓口がありません (Code=404)。サーバーアドレスを確かめてください。");
  else if (status == 422)
    text = QStringLiteral("Fediverseのサーバーが投稿を受け付けませんでした (Code=422)。");
  else if (status == 429)
    text = QStringLiteral("Fediverseへの投稿が多すぎます。しばらく待ってください (Code=429)。");
  else
    text = QStringLiteral("Fediverseへの投稿に失敗しました (Code=%1)。").arg(status);
  if (!detail.isEmpty()) text += QStringLiteral(" サーバーの返答: ") + detail;
  return text;
}

void TFediversePoster::Post(const QString& server, const QString& accessToken, const QString& text) {
  // Dropping a running post first keeps FReply to one request. The dropped reply is disconnected,
  // so it never reaches Done.
  Abort();
  const auto url = StatusesUrl(server);
  if (!url) {
    // Reported from the event loop, as a network answer would be.
    QTimer::singleShot(0, this, [this] { Finish(0, QStringLiteral("Fediverseのサーバーアドレスが正しくありません。")); });
    return;
  }
  if (accessToken.trimmed().isEmpty()) {
    QTimer::singleShot(0, this, [this] { Finish(0, QStringLiteral("Fediverseのアクセストークンが入力されていません。")); });
    return;
  }
  QNetworkRequest request(*url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  request.setRawHeader("Authorization", "Bearer " + accessToken.trimmed().toUtf8());
  // A post repeated after a lost answer is not published twice.
  request.setRawHeader("Idempotency-Key", QUuid::createUuid().toByteArray(QUuid::WithoutBraces));
  // A reply that transfers no data for 30000 ms is aborted and finishes with a network error.
  request.setTransferTimeout(30000);
  // QJsonDocument escapes the text, so quotes and line breaks stay inside the "status" string.
  const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("status"), text}}).toJson(QJsonDocument::Compact);
  QNetworkReply* reply = FManager.post(request, body);
  FReply = reply;
  connect(reply, &QNetworkReply::finished, this, [this, reply] {
    // deleteLater defers the deletion, so the reply can still be read below in this handler.
    reply->deleteLater();
    // The guard leaves FReply alone when it already points at a newer post's reply.
    if (FReply == reply) FReply = nullptr;
    // The status attribute is absent when no HTTP answer came, so toInt gives 0, which
    // ExplainFailure reports as a connection failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    Finish(status, ExplainFailure(status, reply->readAll(), TSocketErrorText::Reason(reply->error())));
  });
}

void TFediversePoster::Abort() {
  if (FReply) {
    QNetworkReply* r = FReply;
    FReply = nullptr;
    // The reply is disconnected before abort, so its finished handler cannot call Finish for the
    // dropped post.
    r->disconnect(this);
    r->abort();
    r->deleteLater();
  }
}

void TFediversePoster::Finish(int status, const QString& error) {
  // Both fields are set before the emit, so slots that read LastHttpStatus or LastError see this
  // result.
  LastHttpStatus = status;
  LastError = error;
  emit Done(status, error);
}
