// Port mapping against a stand-in router on loopback, reached by its root
// description URL (no discovery).
#include "net/upnp_class.h"

#include <gtest/gtest.h>

#include "net/upnp_fake_gateway.h"
#include "support/raw_listener.h"

TEST(UPnPClass, ExternalAddressAndAMappingAddedAndDeleted) {
  UPnPFakeGateway gateway({"WANIPConnection:1"});
  TUPnPClass upnp(gateway.RootUrl());
  // GetService reads the root description and keeps the WANIPConnection:1 service the gateway
  // lists.
  ASSERT_TRUE(upnp.GetService(TUPnPClass::kGatewayDevice));
  EXPECT_EQ(upnp.ServiceType(), "urn:schemas-upnp-org:service:WANIPConnection:1");
  EXPECT_EQ(upnp.GetExternalIPAddress(), "203.0.113.7");

  // The description holds &, <, > and quotes. The gateway accepts the mapping, and AddPortMapping
  // returns an empty QString.
  EXPECT_EQ(upnp.AddPortMapping(4998, 4998, "TCP", "192.168.1.10", "Tavirel & <friends> \"1\""), QString());
  auto mappings = gateway.Mappings();
  ASSERT_EQ(mappings.count("4998/TCP"), 1u);
  const auto& m = mappings["4998/TCP"];
  EXPECT_EQ(m.internalPort, "4998");
  EXPECT_EQ(m.client, "192.168.1.10");
  EXPECT_EQ(m.description, "Tavirel & <friends> \"1\"");  // well-formed XML that reads back as sent
  // descriptionRaw is the text as it arrived in the SOAP body. No "<" there means the client
  // escaped it before sending.
  EXPECT_EQ(m.descriptionRaw.find('<'), std::string::npos);
  EXPECT_EQ(m.enabled, "1");
  EXPECT_EQ(m.lease, "0");
  EXPECT_EQ(m.remoteHost, "");

  EXPECT_EQ(upnp.DeletePortMapping(4998, "TCP"), QString());
  EXPECT_TRUE(gateway.Mappings().empty());
  // Deleting the same mapping a second time gets the gateway's 714 fault. DeletePortMapping throws
  // it as a TUPnPError carrying that code rather than returning it as a string.
  try {
    upnp.DeletePortMapping(4998, "TCP");
    ADD_FAILURE() << "a refused action must throw";
  } catch (const TUPnPError& e) {
    EXPECT_EQ(e.Code(), 714);
  }
}

// The first listed service of type WANIPConnection:1 or WANPPPConnection:1 wins, by its position
// in the description. WANIPConnection:2 is never taken, so a list holding only that type gives no
// service and an empty ServiceType.
TEST(UPnPClass, ServiceChoiceFollowsTheDescription) {
  struct Case {
    std::vector<std::string> services;
    std::string chosen;  // empty: none
  } cases[] = {
      {{"WANPPPConnection:1"}, "urn:schemas-upnp-org:service:WANPPPConnection:1"},
      {{"WANIPConnection:1", "WANPPPConnection:1"}, "urn:schemas-upnp-org:service:WANIPConnection:1"},
      {{"WANPPPConnection:1", "WANIPConnection:1"}, "urn:schemas-upnp-org:service:WANPPPConnection:1"},
      {{"WANIPConnection:2", "WANPPPConnection:1"}, "urn:schemas-upnp-org:service:WANPPPConnection:1"},
      {{}, ""},
      {{"WANIPConnection:2"}, ""},
  };
  for (const Case& c : cases) {
    UPnPFakeGateway gateway(c.services);
    TUPnPClass upnp(gateway.RootUrl());
    EXPECT_EQ(upnp.GetService(TUPnPClass::kGatewayDevice), !c.chosen.empty()) << c.chosen;
    EXPECT_EQ(upnp.ServiceType().toStdString(), c.chosen);
    if (c.chosen.empty()) continue;
    // The actions go to the chosen service's own control URL.
    EXPECT_EQ(upnp.GetExternalIPAddress(), "203.0.113.7") << c.chosen;
    // The gateway faults an action addressed to a different service than the one at that control
    // URL. A single stored mapping therefore shows the request reached the chosen service's own
    // URL.
    upnp.AddPortMapping(4998, 4998, "TCP", "10.0.0.2", "Tavirel");
    EXPECT_EQ(gateway.Mappings().size(), 1u) << c.chosen;
  }
}

TEST(UPnPClass, WithoutAServiceNothingIsAskedAndNothingHappens) {
  RawListener nothing;  // a port where no router answers: the connection is refused once closed
  ASSERT_TRUE(nothing.Start());
  const quint16 port = nothing.Port();
  // Stopping frees the port, so connecting to it is refused.
  nothing.Stop();
  TUPnPClass upnp(QStringLiteral("http://127.0.0.1:%1/rootDesc.xml").arg(port));
  EXPECT_FALSE(upnp.GetService(TUPnPClass::kGatewayDevice));
  EXPECT_FALSE(upnp.HasService());
  // Without a service, each action returns an empty QString and none of them throws.
  EXPECT_EQ(upnp.GetExternalIPAddress(), QString());
  EXPECT_EQ(upnp.AddPortMapping(4998, 4998, "TCP", "10.0.0.2", "Tavirel"), QString());
  EXPECT_EQ(upnp.DeletePortMapping(4998, "TCP"), QString());
}

TEST(UPnPClass, RouterThatNeverAnswersEndsTheSearchWithoutService) {
  RawListener silent;  // accepts and never reads nor answers
  // GetService must come back false on its own against a router that accepts the connection and
  // stays silent.
  ASSERT_TRUE(silent.Start(false, RawListener::TMode::NeverRead));
  TUPnPClass upnp(QStringLiteral("http://127.0.0.1:%1/rootDesc.xml").arg(silent.Port()));
  EXPECT_FALSE(upnp.GetService(TUPnPClass::kGatewayDevice));
  EXPECT_FALSE(upnp.HasService());
}

TEST(UPnPClass, XmlEscapesRoundTrip) {
  const QString text = QStringLiteral("a&b<c>d\"e'f &amp; 放送");
  // The text holds a literal "&amp;", which must come back as those five characters and not as
  // "&".
  EXPECT_EQ(TUPnPClass::XmlUnescape(QString::fromStdString(TUPnPClass::XmlEscape(text))), text);
}
