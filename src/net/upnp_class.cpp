/*
 * Finds a router's WAN connection service through miniupnpc and sends it address and port-mapping
 * requests. GetService runs either discovery or the fetch of a given root description on a thread,
 * and waits at most kSearchLimitMs for it. The control URL and service type it yields are used by
 * every later request. Without a service, requests return empty. Any UPnP error code becomes a
 * thrown TUPnPError. Text sent out is XML-escaped, and the address received is unescaped.
 */
#include "net/upnp_class.h"

#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace {

// Only services of these two types are ever used.
const char* const kAcceptedServices[] = {"urn:schemas-upnp-org:service:WANIPConnection:1",
                                         "urn:schemas-upnp-org:service:WANPPPConnection:1"};

bool Accepted(const char* serviceType) {
  for (const char* accepted : kAcceptedServices)
    if (std::strcmp(serviceType, accepted) == 0) return true;
  return false;
}

// When strupnperror has no text for the code, the message falls back to the number, as in
// "AddPortMapping: UPnP error <code>".
void Check(int result, const char* action) {
  if (result == UPNPCOMMAND_SUCCESS) return;
  const char* text = strupnperror(result);
  throw TUPnPError(result,
                   std::string(action) + ": " + (text ? text : "UPnP error " + std::to_string(result)));
}

}  // namespace

// What the lookup thread hands back. Shared, so a lookup that outlives the
// wait writes into memory that still exists.
struct TUPnPClass::TLookup {
  std::mutex Lock;
  std::condition_variable Done;
  // The wait checks Finished as its predicate, so a spurious wakeup is not taken as a result.
  bool Finished = false;
  std::string ControlURL;
  std::string ServiceType;
};

TUPnPClass::TUPnPClass(QString rootDescriptionUrl) : FRootURL(std::move(rootDescriptionUrl)) {}

TUPnPClass::~TUPnPClass() {
  // miniupnpc's own socket time-outs end a lookup that is still running.
  if (FLookupThread.joinable()) FLookupThread.join();
}

bool TUPnPClass::GetService(const QString& URNType) {
  // An earlier lookup is joined first; this may wait for one that outran its limit.
  if (FLookupThread.joinable()) FLookupThread.join();
  FControlURL.clear();
  FServiceType.clear();
  auto lookup = std::make_shared<TLookup>();
  FLookup = lookup;
  const std::string root = FRootURL.toStdString();
  const std::string urn = URNType.toStdString();

  // Lookup thread: fetches and parses the root description.
  FLookupThread = std::thread([lookup, root, urn] {
    std::string control, type;
    try {
      UPNPUrls urls{};
      IGDdatas data{};
      char lanaddr[64] = {};
      int found = 0;
      // With a root URL, that description is fetched directly. Without one, discovery searches for
      // `urn` for 2000 ms.
      if (!root.empty()) {
        found = UPNP_GetIGDFromUrl(root.c_str(), &urls, &data, lanaddr, sizeof lanaddr);
      } else {
        int error = 0;
        UPNPDev* devices = upnpDiscoverDevice(urn.c_str(), 2000, nullptr, nullptr, 0, 0, 2, &error);
        if (devices) {
          // Any nonzero result from UPNP_GetValidIGD counts as a device found.
          found = UPNP_GetValidIGD(devices, &urls, &data, lanaddr, sizeof lanaddr) != 0;
          freeUPNPDevlist(devices);
        }
      }
      if (found) {
        // The first WAN connection service of the description, if it is one
        // we accept; otherwise the second one.
        if (!Accepted(data.first.servicetype) && Accepted(data.second.servicetype)) {
          // The URLs are rebuilt from the second service, so controlURL points at it. The base is
          // the discovered urlbase, or the given root URL.
          data.first = data.second;
          FreeUPNPUrls(&urls);
          urls = UPNPUrls{};
          GetUPNPUrls(&urls, &data, root.empty() ? data.urlbase : root.c_str(), 0);
        }
        if (Accepted(data.first.servicetype) && urls.controlURL && *urls.controlURL) {
          control = urls.controlURL;
          type = data.first.servicetype;
        }
        FreeUPNPUrls(&urls);
      }
    } catch (...) {
    }
    // The results and Finished are set under the lock, so the waiter sees all three together.
    std::lock_guard lock(lookup->Lock);
    lookup->ControlURL = control;
    lookup->ServiceType = type;
    lookup->Finished = true;
    lookup->Done.notify_all();
  });

  std::unique_lock lock(lookup->Lock);
  // On time-out, false is returned with FControlURL left empty, so later requests return empty.
  // The thread is joined later.
  if (!lookup->Done.wait_for(lock, std::chrono::milliseconds(kSearchLimitMs),
                             [&] { return lookup->Finished; }))
    return false;
  FControlURL = lookup->ControlURL;
  FServiceType = lookup->ServiceType;
  return HasService();
}

QString TUPnPClass::GetExternalIPAddress() {
  if (!HasService()) return {};
  char address[64] = {};
  Check(UPNP_GetExternalIPAddress(FControlURL.c_str(), FServiceType.c_str(), address),
        "GetExternalIPAddress");
  return XmlUnescape(QString::fromUtf8(address));
}

QString TUPnPClass::AddPortMapping(int ExternalPort, int InternalPort, const QString& Protocol,
                                   const QString& LocalIP, const QString& Desc) {
  if (!HasService()) return {};
  // The lease duration "0" asks the router for a mapping without expiry, as the UPnP standard
  // defines it.
  const std::string external = std::to_string(ExternalPort), internal = std::to_string(InternalPort);
  Check(UPNP_AddPortMapping(FControlURL.c_str(), FServiceType.c_str(), external.c_str(), internal.c_str(),
                            XmlEscape(LocalIP).c_str(), XmlEscape(Desc).c_str(), XmlEscape(Protocol).c_str(),
                            nullptr, "0"),
        "AddPortMapping");
  // Success always returns an empty string; failures arrive as TUPnPError from Check.
  return {};
}

QString TUPnPClass::DeletePortMapping(int ExternalPort, const QString& Protocol) {
  if (!HasService()) return {};
  const std::string external = std::to_string(ExternalPort);
  Check(UPNP_DeletePortMapping(FControlURL.c_str(), FServiceType.c_str(), external.c_str(),
                               XmlEscape(Protocol).c_str(), nullptr),
        "DeletePortMapping");
  return {};
}

std::string TUPnPClass::XmlEscape(const QString& text) {
  std::string out;
  // Escaping works byte by byte on UTF-8. Multi-byte characters pass through unchanged, and "A&B"
  // becomes "A&amp;B".
  for (char c : text.toStdString()) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

QString TUPnPClass::XmlUnescape(const QString& text) {
  QString out = text;
  out.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
  out.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
  out.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
  out.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
  // "&amp;" is replaced last, so "&amp;lt;" becomes "&lt;" rather than "<".
  out.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
  return out;
}
