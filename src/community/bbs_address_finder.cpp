#include "community/bbs_address_finder.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QUrl>

#include "net/http_library.h"
#include "net/upnp_class.h"

QString TBBSAddressFinder::FirstLocalAddress() {
  for (const QHostAddress& a : QNetworkInterface::allAddresses())
    if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) return a.toString();
  return QStringLiteral("127.0.0.1");
}

QString TBBSAddressFinder::FetchText(const QString& url, int timeoutSeconds) {
  const QUrl u(url);
  if (!u.isValid() || u.scheme() != QStringLiteral("http") || u.host().isEmpty()) return {};
  const THttpModuleApi* http = THttpLibrary::Api();
  if (!http) return {};
  const QByteArray target = u.path(QUrl::FullyEncoded).toUtf8() +
                            (u.hasQuery() ? "?" + u.query(QUrl::FullyEncoded).toUtf8() : QByteArray());
  const auto answer = http->Get(u.host().toStdString(), u.port(80),
                                target.isEmpty() ? "/" : target.toStdString(), timeoutSeconds);
  if (!answer || answer->first != 200 || answer->second.size() > 4096) return {};
  return QString::fromUtf8(QByteArray::fromStdString(answer->second)).trimmed();
}

TBBSAddress TBBSAddressFinder::Find(int port, const QString& localAddress) const {
  TBBSAddress result;
  result.LocalAddress = localAddress;
  result.PublicAddress = FetchText(FUrls.AddressEcho);
  if (result.PublicAddress.isEmpty() || result.PublicAddress == localAddress || !FUPnP) return result;
  std::unique_ptr<TUPnPClass> upnp = FUPnP();
  if (!upnp || !upnp->GetService(TUPnPClass::kGatewayDevice)) {
    result.RouterMissing = true;
    result.PublicAddress = kErrorAddress;
    return result;
  }
  try {
    upnp->AddPortMapping(port, port, QStringLiteral("TCP"), localAddress, kMappingDescription);
    result.UPnP = std::move(upnp);
  } catch (const std::exception&) {
    // A refused mapping leaves the board running at the public address.
  }
  return result;
}

bool TBBSAddressFinder::CheckReachable(const QString& boardUrl) const {
  const QString url =
      FUrls.Reachability + QStringLiteral("?url=") + QString::fromLatin1(QUrl::toPercentEncoding(boardUrl));
  return FetchText(url) == QStringLiteral("OK");
}
