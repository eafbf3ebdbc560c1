/*
 * Serves a root description built from FServices and routes each POST to /ctl/<n> into Control.
 * Control checks the SOAPAction against service n, then answers, stores or erases a mapping. The
 * server listens on FThread from the end of construction until the destructor stops it and joins
 * the thread. Control runs on the server's threads, so FMappings and FActions are touched only
 * under FLock, and Mappings and Actions return copies taken under it. Only the WAN connection
 * services get numbered control URLs; /ctl/l3f and /ctl/cif match no route.
 */
#pragma once
// A stand-in home router for UPnP tests: a loopback HTTP server with a root
// description and the WAN connection service's control URL, speaking the IGD
// SOAP actions GetExternalIPAddress, AddPortMapping and DeletePortMapping. It
// keeps the mappings it was given. Clients reach it by its root-description
// URL; nothing here answers (or sends) discovery.

#include <httplib.h>

#include <QString>
#include <map>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

class UPnPFakeGateway {
 public:
  // The WAN connection services of the description, in order, e.g.
  // {"WANIPConnection:1"} or {"WANPPPConnection:1"}; none: a device without one.
  explicit UPnPFakeGateway(std::vector<std::string> services) : FServices(std::move(services)) {
    FServer.Get("/rootDesc.xml", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(RootDescription(), "text/xml");
    });
    // The pattern admits only digits, so the index Control reads always names a position in
    // FServices or one past it.
    FServer.Post(R"(/ctl/(\d+))",
                 [this](const httplib::Request& req, httplib::Response& res) { Control(req, res); });
    // bind_to_any_port picks a free loopback port, which RootUrl reports. The wait below keeps the
    // constructor from returning before the server accepts.
    FPort = FServer.bind_to_any_port("127.0.0.1");
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    while (!FServer.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~UPnPFakeGateway() {
    // stop ends listen_after_bind, which lets the join return.
    FServer.stop();
    FThread.join();
  }

  QString RootUrl() const { return QStringLiteral("http://127.0.0.1:%1/rootDesc.xml").arg(FPort); }
  // GetExternalIPAddress returns this as it stands, without escaping.
  std::string ExternalAddress = "203.0.113.7";

  struct Mapping {
    // Each field is the text of the matching New… argument. description is unescaped, while
    // descriptionRaw is kept as sent so a test can see how the client escaped it.
    std::string internalPort, client, description, descriptionRaw, enabled, lease, remoteHost;
  };
  // Keyed by "external port/protocol".
  std::map<std::string, Mapping> Mappings() const {
    std::lock_guard lock(FLock);
    return FMappings;
  }
  // "service#action" of every control request, in order.
  std::vector<std::string> Actions() const {
    std::lock_guard lock(FLock);
    return FActions;
  }

 private:
  // Returns the text of the first <name>…</name> element, or empty if there is none. A tag with a
  // namespace prefix, or text holding a raw "<", does not match.
  static std::string Arg(const std::string& body, const std::string& name) {
    std::smatch m;
    return std::regex_search(body, m, std::regex("<" + name + ">([^<]*)</" + name + ">")) ? m[1].str()
                                                                                          : std::string();
  }
  // &amp; is replaced last, so "&amp;lt;" becomes "&lt;" and not "<".
  static std::string Unescape(std::string s) {
    for (auto [from, to] :
         {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
      for (size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::strlen(from), to);
    return s;
  }

  std::string RootDescription() const {
    std::string services;
    // Service i gets control URL /ctl/i, which Control maps back to FServices[i]. For example,
    // {"WANPPPConnection:1", "WANIPConnection:1"} puts WANIPConnection:1 at /ctl/1.
    for (size_t i = 0; i < FServices.size(); ++i)
      services += "<service><serviceType>urn:schemas-upnp-org:service:" + FServices[i] +
                  "</serviceType><serviceId>urn:upnp-org:serviceId:WANConn" + std::to_string(i) +
                  "</serviceId><controlURL>/ctl/" + std::to_string(i) + "</controlURL><eventSubURL>/evt/" +
                  std::to_string(i) + "</eventSubURL><SCPDURL>/scpd" + std::to_string(i) +
                  ".xml</SCPDURL></service>";
    // The WAN services sit three devices deep, InternetGatewayDevice then WANDevice then
    // WANConnectionDevice, after two other services. A client has to walk the nested device lists
    // to reach them.
    return "<?xml version=\"1.0\"?><root "
           "xmlns=\"urn:schemas-upnp-org:device-1-0\"><specVersion><major>1</major>"
           "<minor>0</minor></"
           "specVersion><device><deviceType>urn:schemas-upnp-org:device:InternetGatewayDevice:1"
           "</deviceType><friendlyName>Fake router</friendlyName><serviceList><service><serviceType>"
           "urn:schemas-upnp-org:service:Layer3Forwarding:1</"
           "serviceType><serviceId>urn:upnp-org:serviceId:L3F"
           "</serviceId><controlURL>/ctl/l3f</controlURL><eventSubURL>/evt/l3f</eventSubURL><SCPDURL>/l3f.xml"
           "</SCPDURL></service></serviceList><deviceList><device><deviceType>"
           "urn:schemas-upnp-org:device:WANDevice:1</deviceType><serviceList><service><serviceType>"
           "urn:schemas-upnp-org:service:WANCommonInterfaceConfig:1</serviceType><serviceId>"
           "urn:upnp-org:serviceId:WANCommonIFC1</serviceId><controlURL>/ctl/cif</controlURL><eventSubURL>/"
           "evt/cif"
           "</eventSubURL><SCPDURL>/cif.xml</SCPDURL></service></serviceList><deviceList><device><deviceType>"
           "urn:schemas-upnp-org:device:WANConnectionDevice:1</deviceType><serviceList>" +
           services + "</serviceList></device></deviceList></device></deviceList></device></root>";
  }

  static std::string Envelope(const std::string& body) {
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>" +
           body + "</s:Body></s:Envelope>";
  }
  // UPnP errors go back as HTTP 500 with a SOAP fault whose errorCode carries the number. For
  // example, 714 for deleting an unknown mapping.
  static void Fault(httplib::Response& res, int code, const std::string& text) {
    res.status = 500;
    res.set_content(
        Envelope("<s:Fault><faultcode>s:Client</faultcode><faultstring>UPnPError</faultstring><detail>"
                 "<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
                 std::to_string(code) + "</errorCode><errorDescription>" + text +
                 "</errorDescription></UPnPError></detail></s:Fault>"),
        "text/xml");
  }

  void Control(const httplib::Request& req, httplib::Response& res) {
    const size_t index = std::stoul(req.matches[1]);
    std::string soapAction = req.get_header_value("SOAPAction");
    // Clients send the SOAPAction header in quotes. Removing them leaves "service#action".
    soapAction.erase(std::remove(soapAction.begin(), soapAction.end(), '"'), soapAction.end());
    const std::string service =
        "urn:schemas-upnp-org:service:" + (index < FServices.size() ? FServices[index] : "");
    // Without a "#", find gives npos, and npos + 1 wraps to 0, so action becomes the whole header.
    const std::string action = soapAction.substr(soapAction.find('#') + 1);
    std::lock_guard lock(FLock);
    // The action is logged before any check, so requests faulted below still appear in Actions.
    FActions.push_back(soapAction);
    // rfind at position 0 is a prefix test: the action must be addressed to the service listed at
    // this index. An out-of-range index is faulted before FServices is read.
    if (index >= FServices.size() || soapAction.rfind(service + "#", 0) != 0)
      return Fault(res, 401, "Invalid Action");
    // The key is built for every action. For GetExternalIPAddress it is just "/" and goes unused.
    const std::string key = Arg(req.body, "NewExternalPort") + "/" + Arg(req.body, "NewProtocol");
    if (action == "GetExternalIPAddress") {
      res.set_content(
          Envelope("<u:GetExternalIPAddressResponse xmlns:u=\"" + service + "\"><NewExternalIPAddress>" +
                   ExternalAddress + "</NewExternalIPAddress></u:GetExternalIPAddressResponse>"),
          "text/xml");
    } else if (action == "AddPortMapping") {
      const Mapping m{Arg(req.body, "NewInternalPort"),
                      Arg(req.body, "NewInternalClient"),
                      Unescape(Arg(req.body, "NewPortMappingDescription")),
                      Arg(req.body, "NewPortMappingDescription"),
                      Arg(req.body, "NewEnabled"),
                      Arg(req.body, "NewLeaseDuration"),
                      Arg(req.body, "NewRemoteHost")};
      // An empty client is refused. A port and protocol already mapped to another client
      // conflicts, while the same client may add again and overwrite its entry.
      if (m.client.empty() || (FMappings.count(key) && FMappings[key].client != m.client))
        return Fault(res, 718, "ConflictInMappingEntry");
      FMappings[key] = m;
      res.set_content(Envelope("<u:AddPortMappingResponse xmlns:u=\"" + service + "\"/>"), "text/xml");
    } else if (action == "DeletePortMapping") {
      // erase returns 0 for an unknown key, which answers with fault 714.
      if (!FMappings.erase(key)) return Fault(res, 714, "NoSuchEntryInArray");
      res.set_content(Envelope("<u:DeletePortMappingResponse xmlns:u=\"" + service + "\"/>"), "text/xml");
    } else {
      // Any other action addressed to a listed service also gets 401.
      Fault(res, 401, "Invalid Action");
    }
  }

  std::vector<std::string> FServices;
  httplib::Server FServer;
  int FPort = 0;
  std::thread FThread;
  mutable std::mutex FLock;
  std::map<std::string, Mapping> FMappings;
  std::vector<std::string> FActions;
};
