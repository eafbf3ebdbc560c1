#include "community/bbs_address_finder.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUrl>

#include "community/http_get.h"
#include "net/upnp_class.h"

// Values are trimmed before the emptiness test, so a setting of only spaces also keeps the
// default.
TBBSServiceUrls TBBSServiceUrls::From(const QString& addressEcho, const QString& reachability) {
  TBBSServiceUrls urls;
  if (!addressEcho.trimmed().isEmpty()) urls.AddressEcho = addressEcho.trimmed();
  if (!reachability.trimmed().isEmpty()) urls.Reachability = reachability.trimmed();
  return urls;
}

// Finds the board's public address by asking an echo service. When that address differs from the
// local one, it maps the port on the router through a UPnP object made by the injected factory.
// Fetch is the single blocking GET used both by the echo lookup and by the reachability check, and
// ReachabilityRequest builds the check's address from the service template. The mapping object is
// moved into the result so the owner can remove the mapping later.
QString TBBSAddressFinder::FirstLocalAddress() {
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
  // With no non-loopback IPv4 address the loopback address is returned, and Find then uses it as
  // the local address.
  return QStringLiteral("127.0.0.1");
}

TBBSAddressFinder::TFetched TBBSAddressFinder::Fetch(const QString& url, int timeoutSeconds) {
  THttpGetRequest request;
  request.Url = QUrl(url);
  request.TimeoutMs = timeoutSeconds * 1000;
  TFetched fetched;
  // A URL that is not http or https is never requested and reads as not answered with an empty
  // body.
  if (request.Url.scheme() != QStringLiteral("http") && request.Url.scheme() != QStringLiteral("https"))
    return fetched;
  const THttpGetReply reply = HttpGet(request);
  // Any status above zero counts as an answer, so a service replying with an error code is told
  // apart from no connection at all.
  fetched.Answered = reply.Status > 0;
  // Anything long is not an address or "OK": a page of the service's own.
  if (reply.Ok && reply.Body.size() <= 4096) fetched.Body = QString::fromUtf8(reply.Body).trimmed();
  return fetched;
}

TBBSAddress TBBSAddressFinder::Find(int port, const QString& localAddress) const {
  TBBSAddress result;
  result.LocalAddress = localAddress;
  const QString echoed = Fetch(FUrls.AddressEcho).Body;
  // Only an address counts: a service that answers with a page of its own has failed.
  if (!QHostAddress(echoed).isNull()) result.PublicAddress = echoed;
  result.EchoFailed = result.PublicAddress.isEmpty();
  // No mapping is tried when the echo failed, when the public address equals the local one (no
  // router in between), or when no UPnP factory was given.
  if (result.PublicAddress.isEmpty() || result.PublicAddress == localAddress || !FUPnP) return result;
  std::unique_ptr<TUPnPClass> upnp = FUPnP();
  if (!upnp || !upnp->GetService(TUPnPClass::kGatewayDevice)) {
    result.RouterMissing = true;
    result.PublicAddress = kErrorAddress;
    return result;
  }
  try {
    upnp->AddPortMapping(port, port, QStringLiteral("TCP"), localAddress, kMappingDescription);
    // The object is moved in only after the mapping succeeds, so a refused mapping leaves UPnP
    // empty and nothing is deleted when the board closes.
    result.UPnP = std::move(upnp);
  } catch (const std::exception&) {
    // A refused mapping leaves the board running at the public address.
  }
  return result;
}

QString TBBSAddressFinder::ReachabilityRequest(const QString& service, const QString& boardUrl) {
  QString test = boardUrl;
  if (!test.endsWith(QLatin1Char('/'))) test += QLatin1Char('/');
  const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(test + QStringLiteral("test.cgi")));
  if (service.contains(QStringLiteral("%URL%"))) {
    QString url = service;
    return url.replace(QStringLiteral("%URL%"), encoded);
  }
  // A service address that already has a query gets "&url=", any other gets "?url=".
  return service + (service.contains(QLatin1Char('?')) ? QStringLiteral("&url=") : QStringLiteral("?url=")) +
         encoded;
}

TBBSAddressFinder::TReach TBBSAddressFinder::CheckReachable(const QString& boardUrl) const {
  const TFetched answer = Fetch(ReachabilityRequest(FUrls.Reachability, boardUrl));
  if (!answer.Answered) return TReach::ServiceUnreachable;
  // Only a trimmed body of exactly "OK" counts as reachable. Any other answer, including an error
  // status whose body Fetch dropped, is NotReachable.
  return answer.Body == QStringLiteral("OK") ? TReach::Reachable : TReach::NotReachable;
}
