/*
 * Checks the listener URL TListenAddress::Format builds from server type, host, port and mount:
 * type 0 appends the mount plus ".m3u", and type 1 ends at host and port with "/" whatever the
 * mount.
 */
#include "app/listen_address.h"

#include <gtest/gtest.h>

TEST(ListenAddress, FormatsByServerType) {
  // Port 80 expects "0080", so a port shorter than four digits is zero-padded.
  struct Case {
    int type;
    const char* server;
    int port;
    const char* mount;
    const char* want;
  } cases[] = {
      {0, "example.net", 8000, "/live", "http://example.net:8000/live.m3u"},
      {0, "example.net", 80, "/live", "http://example.net:0080/live.m3u"},
      {0, "example.net", 8000, "live", "http://example.net:8000/live.m3u"},
      {0, "example.net", 8000, "//live", "http://example.net:8000//live.m3u"},  // only one "/" goes
      {0, "example.net", 8000, "", "http://example.net:8000/.m3u"},
      {0, "example.net", 12345, "/a.ogg", "http://example.net:12345/a.ogg.m3u"},
      {1, "example.net", 80, "/live", "http://example.net:0080/"},
      {1, "[::1]", 8000, "", "http://[::1]:8000/"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TListenAddress::Format(c.type, c.server, c.port, c.mount).toStdString(), c.want)
        << c.server << " " << c.port << " " << c.mount;
}
