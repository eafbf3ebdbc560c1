#include "community/directory_client.h"

#include "community/http_get.h"
#include "community/http_inflate.h"
#include "community/ladio_index.h"
#include "community/relay_list.h"

QUrl TDirectoryClient::Url(const QString& path) const {
  return QUrl(QStringLiteral("http://%1%2").arg(FHost.trimmed(), path));
}

std::optional<QList<TJamObject>> TDirectoryClient::FetchRelays(const std::atomic<bool>* cancel) const {
  THttpGetRequest request;
  request.Url = Url(QString::fromLatin1(kRelayListPath));
  // Said by hand, so that a body coded anyway reaches us as it came.
  request.Headers = {{"Accept-Encoding", "identity"}};
  request.MaxBytes = kMaxRelayList;
  request.What = QStringLiteral("ねとらじのサーバー一覧");
  const THttpGetReply reply = HttpGet(request, cancel);
  FLastError = reply.TooLarge ? reply.Error : QString();
  if (!reply.Ok) return std::nullopt;
  // A server may compress this file too although we did not ask for it.
  const auto body = http_inflate::Decode(reply.Body, reply.ContentEncoding);
  if (!body) return std::nullopt;
  return relay_list::Parse(*body);
}

std::optional<QList<relay_list::TRelayChoice>> TDirectoryClient::FetchWizardChoices(
    const std::atomic<bool>* cancel) const {
  const auto relays = FetchRelays(cancel);
  if (!relays) return std::nullopt;
  return relay_list::WizardChoices(*relays);
}

std::optional<QList<TLadioRecord>> TDirectoryClient::FetchIndex(const std::atomic<bool>* cancel) const {
  THttpGetRequest request;
  request.Url = Url(QString::fromLatin1(kIndexPath));
  request.Headers = {{"Accept-Encoding", "deflate, gzip"}};
  request.MaxBytes = kMaxIndex;
  request.What = QStringLiteral("ねとらじの番組表");
  const THttpGetReply reply = HttpGet(request, cancel);
  FLastError = reply.TooLarge ? reply.Error : QString();
  if (!reply.Ok) return std::nullopt;
  // Inflating stops at its own bound (http_inflate), so a small body cannot grow without limit either.
  const auto body = http_inflate::Decode(reply.Body, reply.ContentEncoding);
  if (!body) {
    FLastError = QStringLiteral("ねとらじの番組表を展開できませんでした（壊れているか、大きすぎます）。");
    return std::nullopt;
  }
  return ladio_index::Parse(*body);
}
