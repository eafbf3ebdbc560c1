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
  const THttpGetReply reply = HttpGet(request, cancel);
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
  const THttpGetReply reply = HttpGet(request, cancel);
  if (!reply.Ok) return std::nullopt;
  const auto body = http_inflate::Decode(reply.Body, reply.ContentEncoding);
  if (!body) return std::nullopt;
  return ladio_index::Parse(*body);
}
