#pragma once
// Finding the board's public address when its window first shows, and the
// address check. The public address comes from an outside address-echo
// service; when it differs from the machine's own address the board's port is
// mapped on the router by UPnP. Every member blocks on the network: run it on
// a worker thread.

#include <QString>
#include <functional>
#include <memory>

#include "net/upnp_class.h"

struct TBBSServiceUrls {
  // Answers with the caller's public address as text.
  QString AddressEcho = QStringLiteral("http://echo.tavirel.example/cgi-bin/ip.cgi");
  // Fetches the URL given after "?url=" and answers "OK" when it could.
  QString Reachability = QStringLiteral("http://echo.tavirel.example/cgi-bin/walk.php");
};

struct TBBSAddress {
  QString PublicAddress;
  QString LocalAddress;
  // The router has no usable UPnP service: the board cannot be reached.
  bool RouterMissing = false;
  // Set when a mapping was added; it is to be deleted when the board closes.
  std::unique_ptr<TUPnPClass> UPnP;
};

class TBBSAddressFinder {
 public:
  using TUPnPFactory = std::function<std::unique_ptr<TUPnPClass>()>;
  static constexpr int kTimeoutSeconds = 10;
  static inline const QString kErrorAddress = QStringLiteral("_ERROR_");
  static inline const QString kMappingDescription = QStringLiteral("Tavirel");

  TBBSAddressFinder(TBBSServiceUrls urls, TUPnPFactory upnp)
      : FUrls(std::move(urls)), FUPnP(std::move(upnp)) {}

  // The public address; on a router, `port` mapped to the same port of the
  // local address for TCP. An address that cannot be fetched stays empty and
  // nothing is mapped. A router without the service gives kErrorAddress.
  TBBSAddress Find(int port, const QString& localAddress = FirstLocalAddress()) const;
  // True when the reachability service could fetch `boardUrl`.
  bool CheckReachable(const QString& boardUrl) const;

  // The first IPv4 address of the machine that is not a loopback one.
  static QString FirstLocalAddress();
  // GET `url`; the body, or nothing (empty) on failure or a non-200 answer.
  static QString FetchText(const QString& url, int timeoutSeconds = kTimeoutSeconds);

 private:
  TBBSServiceUrls FUrls;
  TUPnPFactory FUPnP;
};
