// What the TLS client does on its own: pins as users write them, and a
// missing TLS library named in the message. Sessions against real servers
// are tested with the source connection and the title updates.
#include "net/tls_client.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTemporaryDir>

#include "net/tls_library.h"
#include "support/test_env.h"

namespace {

TEST(TlsClient, PinsAreReadAsUsersWriteThem) {
  const QByteArray hex = "52AB8D8E9B6DFB3A159EC71667EC20F12BB741F14CEA12B02B76326FDA2254C9";
  QByteArray colons;
  for (int i = 0; i < hex.size(); i += 2) colons += (i ? ":" : "") + hex.mid(i, 2);
  const struct {
    const char* name;
    QByteArray text;
    QByteArray normalized;
  } cases[] = {
      {"as openssl prints it", colons, hex},
      {"lower case", colons.toLower(), hex},
      {"bare hex", hex.toLower(), hex},
      {"blanks around", " " + colons + "\t", hex},
      {"one digit short", hex.chopped(1), {}},
      {"SHA-1 length", hex.left(40), {}},
      {"not hex", colons.replace("52", "5G"), {}},
      {"empty", {}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(TTlsClient::NormalizedFingerprint(c.text), c.normalized) << c.name;
}

// The library is loaded on first use and then kept, so this process must not
// have loaded it before: the one test here that makes a session.
TEST(TlsClient, MissingLibraryIsNamedAndNothingIsSent) {
  QTemporaryDir empty;
  ASSERT_TRUE(empty.isValid());
  TTlsLibrary::SetProgramDir(empty.path().toStdString());
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  {
    TTlsClient tls(pair[0], "radio.example", {});
    EXPECT_FALSE(tls.Handshake(1000, -1, {}));
    EXPECT_TRUE(tls.Error().contains(QStringLiteral("libtavirel_tls.so を読み込めません")))
        << tls.Error().toStdString();
    TTlsClient::TIo io = TTlsClient::TIo::Done;
    EXPECT_EQ(tls.Write("x", 1, &io), 0);
    EXPECT_EQ(io, TTlsClient::TIo::Failed);
    char byte;
    EXPECT_EQ(recv(pair[1], &byte, 1, MSG_DONTWAIT), -1);  // not a byte went out
  }
  // Found in the program directory, it makes sessions; the first step of the
  // handshake goes out.
  TTlsLibrary::SetProgramDir(testenv::ProgramDir().toStdString());
  TTlsClient tls(pair[0], "radio.example", {});
  EXPECT_FALSE(tls.Handshake(200, -1, {}));  // nobody answers on the other end
  char hello[5];
  EXPECT_EQ(recv(pair[1], hello, sizeof hello, MSG_DONTWAIT), 5);
  EXPECT_EQ(hello[0], 0x16);  // a TLS handshake record
  close(pair[0]);
  close(pair[1]);
}

}  // namespace
