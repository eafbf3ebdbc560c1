#pragma once
// Port mapping on the home router through UPnP (Internet Gateway Device), on
// miniupnpc. The router's WAN connection service ("WANIPConnection:1", or
// "WANPPPConnection:1" when that comes first) is looked up once; the three
// actions then go to its control URL.
//
// Every call blocks on the network: call from a worker thread, never from the
// window's thread. One object is used by one thread at a time.

#include <QString>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

// An action the router refused or did not answer: the UPnP error code (or
// miniupnpc's negative code) and its text.
class TUPnPError : public std::runtime_error {
 public:
  TUPnPError(int code, const std::string& what) : std::runtime_error(what), FCode(code) {}
  int Code() const { return FCode; }

 private:
  int FCode;
};

class TUPnPClass {
 public:
  static constexpr int kSearchLimitMs = 10000;
  static inline const QString kGatewayDevice =
      QStringLiteral("urn:schemas-upnp-org:device:InternetGatewayDevice:1");

  // `rootDescriptionUrl`: the router's root description (tests and known
  // routers). Empty: GetService finds the router by SSDP discovery on the LAN.
  explicit TUPnPClass(QString rootDescriptionUrl = {});
  ~TUPnPClass();
  TUPnPClass(const TUPnPClass&) = delete;
  TUPnPClass& operator=(const TUPnPClass&) = delete;

  // Looks for a router of device type `URNType` with an accepted WAN
  // connection service, waiting at most kSearchLimitMs; true when one was
  // found. Without one, HasService() is false and the actions do nothing.
  bool GetService(const QString& URNType);
  bool HasService() const { return !FControlURL.empty(); }
  QString ServiceType() const { return QString::fromStdString(FServiceType); }
  QString ControlURL() const { return QString::fromStdString(FControlURL); }

  // Empty without a service. Throws TUPnPError when the router refuses.
  QString GetExternalIPAddress();
  // Remote host empty, enabled, lease 0 (permanent). The description is
  // escaped for the SOAP body. Empty result; nothing without a service.
  // Throws TUPnPError when the router refuses.
  QString AddPortMapping(int ExternalPort, int InternalPort, const QString& Protocol, const QString& LocalIP,
                         const QString& Desc);
  // Remote host empty. Empty result; nothing without a service. Throws
  // TUPnPError when the router refuses.
  QString DeletePortMapping(int ExternalPort, const QString& Protocol);

  // XML character escapes (miniupnpc puts argument values into the SOAP body
  // as they are) and their reverse for values read from replies.
  static std::string XmlEscape(const QString& text);
  static QString XmlUnescape(const QString& text);

 private:
  struct TLookup;
  const QString FRootURL;
  std::shared_ptr<TLookup> FLookup;
  std::thread FLookupThread;
  std::string FControlURL;
  std::string FServiceType;
};
