#pragma once
// Posts an announcement to a Mastodon-compatible server: POST
// /api/v1/statuses with the user's access token as a Bearer token and the text
// as JSON. One request at a time, asynchronous on the main thread's event
// loop; Done reports the HTTP status (0 when none came) and, on failure, a
// Japanese explanation for the user.

#include <QNetworkAccessManager>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <optional>

class QNetworkReply;

class TFediversePoster : public QObject {
  Q_OBJECT
 public:
  explicit TFediversePoster(QObject* parent = nullptr);
  ~TFediversePoster() override;

  // "mstdn.example", "https://mstdn.example/" or "http://127.0.0.1:8080":
  // the statuses endpoint of that server (HTTPS when no scheme is written);
  // nothing for an address that is not one.
  static std::optional<QUrl> StatusesUrl(const QString& server);
  // The user's explanation of a failed post; empty for a success (2xx).
  static QString ExplainFailure(int status, const QByteArray& body, const QString& networkError);

  // Starts the post; a post still running is dropped. A bad address or an
  // empty token ends at once (Done with status 0 and the reason).
  void Post(const QString& server, const QString& accessToken, const QString& text);
  void Abort();
  bool Busy() const { return !FReply.isNull(); }

  int LastHttpStatus = 0;
  QString LastError;

 signals:
  void Done(int status, const QString& error);

 private:
  void Finish(int status, const QString& error);

  QNetworkAccessManager FManager;
  QPointer<QNetworkReply> FReply;
};
