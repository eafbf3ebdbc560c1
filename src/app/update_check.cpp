/*
 * Checks for a newer release: TUpdateChecker fetches a size-capped version file from VersionUrl
 * and emits Found with the parsed file, or Failed with a reason text. ParseVersionFile reads
 * Version and MSG lines from Shift JIS bytes, and CompareVersions and NewVersionText turn the
 * result into a verdict and a message. Only one request runs at a time.
 */
#include "app/update_check.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <cmath>

#include "net/capped_reply.h"
#include "net/socket_error_text.h"
#include "platform/service_hosts.h"
#include "platform/sjis_text.h"

TVersionFile ParseVersionFile(const QByteArray& bytes) {
  TVersionFile file;
  for (QString line : sjis::Decode(bytes).split(QLatin1Char('\n'))) {
    line = line.trimmed();
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Lines without '=' or starting with it are skipped; names match in any case, a repeated name
    // keeps its last value, and other names are ignored.
    if (eq <= 0) continue;
    const QString name = line.left(eq).trimmed();
    const QString value = line.mid(eq + 1);
    if (name.compare(QLatin1String("Version"), Qt::CaseInsensitive) == 0)
      file.version = value.trimmed();
    else if (name.compare(QLatin1String("MSG"), Qt::CaseInsensitive) == 0)
      file.message = QString(value).replace(QLatin1String("\\n"), QLatin1String("\n"));
  }
  return file;
}

double VersionNumber(const QString& text) {
  bool ok = false;
  const double v = text.trimmed().toDouble(&ok);
  // Text that does not parse as a number, or parses to infinity or NaN, counts as 0.
  return ok && std::isfinite(v) ? v : 0;
}

bool IsBetaVersion(const QString& text) { return text.contains(QLatin1Char('b')); }

TUpdateVerdict CompareVersions(const QString& serverVersion, const QString& ownVersion) {
  // Only a strictly greater number is Newer; equal or unparsable server text is NotNewer.
  return VersionNumber(serverVersion) > VersionNumber(ownVersion) ? TUpdateVerdict::Newer
                                                                  : TUpdateVerdict::NotNewer;
}

QString NewVersionText(const std::function<QString(const QString&)>& msg, const TVersionFile& file) {
  return msg(QStringLiteral("MSG_NEWSOFT")) + QLatin1Char('\n') + msg(QStringLiteral("MSG_VERSION")) +
         file.version + QStringLiteral("\n\n") + file.message + QStringLiteral("\n\n") +
         msg(QStringLiteral("MSG_VERSIONNEXT"));
}

QUrl TUpdateChecker::VersionUrl() {
  const QByteArray over = qgetenv("TAVIREL_UPDATE_URL");
  // The TAVIREL_UPDATE_URL environment variable, when set and non-empty, replaces the built-in
  // address.
  return QUrl(over.isEmpty() ? QString::fromLatin1(hosts::kUpdateVersionUrl) : QString::fromUtf8(over));
}

QString TUpdateChecker::FailureText(const QString& reason) {
  return QStringLiteral(
             "バージョンアップの確認ができませんでした。\nネットワークの接続を確かめて、"
             "しばらくしてからもう一度お試しください。\n\n理由: %1")
      .arg(reason);
}

TUpdateChecker::TUpdateChecker(QObject* parent)
    : QObject(parent), FNetwork(new QNetworkAccessManager(this)) {}

void TUpdateChecker::Start(const QUrl& url) {
  // A second Start while a request runs is ignored.
  if (FRunning) return;
  FRunning = true;
  QNetworkRequest request(url);
  request.setTransferTimeout(15000);
  QNetworkReply* reply = FNetwork->get(request);
  auto* capped = new TCappedReply(reply, kMaxVersionFile);
  connect(reply, &QNetworkReply::finished, this, [this, reply, capped] {
    reply->deleteLater();
    FRunning = false;
    if (capped->Exceeded()) {
      emit Failed(TCappedReply::TooLargeText(QStringLiteral("バージョン情報ファイル"), kMaxVersionFile));
      return;
    }
    // The status is 0 when no HTTP answer came, which selects the socket error text below.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
      // A server that answered says so by its status; otherwise what kept the answer away.
      emit Failed(status > 0
                      ? QStringLiteral("サーバーの応答 HTTP %1 %2")
                            .arg(status)
                            .arg(reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString())
                      : TSocketErrorText::Reason(reply->error()));
      return;
    }
    const TVersionFile file = ParseVersionFile(capped->Body());
    // A file without a Version line is rejected even with a 200 status.
    if (file.version.isEmpty()) {
      emit Failed(QStringLiteral("バージョン情報ファイルの形式が正しくありません"));
      return;
    }
    emit Found(file);
  });
}
