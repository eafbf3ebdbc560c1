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
#include "platform/service_hosts.h"

struct TBBSServiceUrls {
  // Answers with the caller's public address as text.
  QString AddressEcho = QString::fromLatin1(hosts::kAddressEchoUrl);
  // Fetches the address put for "%URL%" (percent-encoded; without the
  // placeholder it is appended as "?url=...") and answers with what it got.
  // The address asked for is the board's /test.cgi, which says "OK".
  QString Reachability = QString::fromLatin1(hosts::kReachabilityUrl);

  // The stored settings' values; an empty one keeps its default.
  static TBBSServiceUrls From(const QString& addressEcho, const QString& reachability);
};

struct TBBSAddress {
  QString PublicAddress;
  QString LocalAddress;
  // The echo service did not answer with an address: the local one is all there is.
  bool EchoFailed = false;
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

  // What the address check found out.
  enum class TReach {
    Reachable,           // the service fetched the board
    NotReachable,        // the service answered, but could not fetch the board
    ServiceUnreachable,  // the service itself did not answer: nothing is known
  };

  TBBSAddressFinder(TBBSServiceUrls urls, TUPnPFactory upnp)
      : FUrls(std::move(urls)), FUPnP(std::move(upnp)) {}

  // The public address; on a router, `port` mapped to the same port of the
  // local address for TCP. An address that cannot be fetched stays empty
  // (EchoFailed) and nothing is mapped. A router without the service gives
  // kErrorAddress.
  TBBSAddress Find(int port, const QString& localAddress = FirstLocalAddress()) const;
  TReach CheckReachable(const QString& boardUrl) const;
  // The reachability service's address for `boardUrl`.
  static QString ReachabilityRequest(const QString& service, const QString& boardUrl);

  // The first IPv4 address of the machine that is not a loopback one.
  static QString FirstLocalAddress();

  struct TFetched {
    bool Answered = false;  // an HTTP answer came (any status)
    QString Body;           // a 2xx answer's body, trimmed; empty otherwise
  };
  // GET `url` (http or https, redirects followed).
  static TFetched Fetch(const QString& url, int timeoutSeconds = kTimeoutSeconds);

 private:
  TBBSServiceUrls FUrls;
  TUPnPFactory FUPnP;
};
