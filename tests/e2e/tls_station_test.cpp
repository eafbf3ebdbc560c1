// A station on servers that speak TLS with certificates no authority vouches
// for: the DJ is asked once with the certificate's fingerprint and, trusting
// it, goes on air with it pinned; a run with no one to ask refuses it. The
// General page's server and a further one, with real Icecast 2 servers.
#include <gtest/gtest.h>

#include "app/broadcast_core.h"
#include "app/encoder_engine.h"
#include "app/on_air_control.h"
#include "app/server_link.h"
#include "app/server_set.h"
#include "net/title_service.h"
#include "e2e_support.h"
#include "headless_core.h"
#include "support/pulse_daemon.h"
#include "support/test_certificates.h"
#include "support/test_env.h"

namespace {

using namespace e2e;

[[maybe_unused]] QCoreApplication& kApp = CoreApp("test_e2e_tls_station");

// Answers as the script does, but as a run without a window: no one to ask.
class Unattended : public ScriptedDialogs {
 public:
  bool Interactive() const override { return false; }
};

class TlsStation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(certificates.Make()) << certificates.Error().toStdString();
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    first.TlsCertificate = certificates.SelfSignedPem();
    second.TlsCertificate = certificates.OtherSelfSignedPem();
    for (IcecastServer* s : {&first, &second}) ASSERT_TRUE(s->Start()) << s->Error().toStdString();
    core = MakeHeadlessCore(testenv::ProgramDir(), &dialogs);
    ApplySettings(*core, {
        {"Server/Server", "127.0.0.1"}, {"Server/Port", first.TlsPort()},
        {"Server/Password", first.SourcePassword}, {"Server/Type", 0}, {"Server/Tls", true},
        {"Program/Title", "tls"}, {"Program/Mount", "/main"}, {"Program/Charset", "UTF-8"},
        {"Stream/MP3UseLame", true}, {"Stream/MP3UseGogo", false}, {"Stream/MP3UseACM", false},
        {"MP3Encode/Channel", 1}, {"MP3Encode/SampleRate", "44100"}, {"MP3Encode/Bitrate", "128"},
        {"Stream/WriteWave", false}, {"Stream/WriteEncoded", false},
    });
    core->StartDelayedWork(0);
    ASSERT_TRUE(WaitUntilCapturing(*core));
    pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));
  }
  void TearDown() override { ShutDown(core); }

  TestCertificates certificates;
  PulseDaemon pulse;
  IcecastServer first, second;
  QTemporaryDir listened;
  ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TBroadcastCore> core;
};

}  // namespace

TEST_F(TlsStation, TheDjTrustsEachSelfSignedServerOnceAndItStaysPinned) {
  ApplySettings(*core, {{"Server2/Enabled", true}, {"Server2/Server", "127.0.0.1"},
                        {"Server2/Port", second.TlsPort()}, {"Server2/Password", second.SourcePassword},
                        {"Server2/Mount", "/backup"}, {"Server2/Tls", true}});
  const QString firstPrint = QString::fromLatin1(TestCertificates::Fingerprint(certificates.SelfSignedPem()));
  const QString secondPrint = QString::fromLatin1(TestCertificates::Fingerprint(certificates.OtherSelfSignedPem()));
  ASSERT_FALSE(firstPrint.isEmpty());
  core->Start();
  const auto backupOnAir = [&] {
    const auto links = core->Servers->Links();
    return !links.isEmpty() && links[0]->Phase() == TServerLink::TPhase::OnAir;
  };
  ASSERT_TRUE(PumpUntil([&] { return core->OnAir->Connected() && backupOnAir(); }, 20000))
      << dialogs->shown.join('\n').toStdString();
  // Asked once per server, with the fingerprint the server showed; both kept.
  ASSERT_EQ(dialogs->shown.size(), 2) << dialogs->shown.join('\n').toStdString();
  EXPECT_TRUE(dialogs->shown[0].contains(firstPrint)) << dialogs->shown[0].toStdString();
  EXPECT_TRUE(dialogs->shown[1].contains(secondPrint)) << dialogs->shown[1].toStdString();
  EXPECT_EQ(core->Setting("Server/Pin").toString(), firstPrint);
  EXPECT_EQ(core->Setting("Server2/Pin").toString(), secondPrint);
  // The General page's server keeps its SOURCE request; a further one tries PUT first.
  EXPECT_EQ(core->OnAir->Connection()->AcceptedMethod(), "SOURCE");
  EXPECT_EQ(core->Servers->Links()[0]->Connection()->AcceptedMethod(), "PUT");

  // Titles travel over TLS to both, with the pins.
  const QString title = QStringLiteral("暗号の夜");
  core->Titles->SetSource(TMetaSource::Manual);
  core->Titles->SetTitle(title);
  core->Titles->SendMeta();
  EXPECT_TRUE(
      PumpUntil([&] { return SourceTitle(first, "/main") == title && SourceTitle(second, "/backup") == title; }, 10000));

  // The next broadcast uses the pins without asking. (New mounts: Icecast
  // 2.4.4 keeps a TLS source that closed until its source time-out.)
  core->Stop();
  ASSERT_TRUE(PumpUntil([&] { return !core->OnAir->Active() && !core->Encoder->Stopping(); }, 15000));
  ApplySettings(*core, {{"Program/Mount", "/again"}, {"Server2/Mount", "/again"}});
  dialogs->shown.clear();
  core->Start();
  ASSERT_TRUE(PumpUntil([&] { return core->OnAir->Connected() && backupOnAir(); }, 20000))
      << dialogs->shown.join('\n').toStdString();
  EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->shown.join('\n').toStdString();
}

TEST_F(TlsStation, WithNoOneToAskAnUntrustedCertificateIsRefusedAndNothingIsPinned) {
  auto unattended = std::make_unique<Unattended>();
  Unattended* shown = unattended.get();
  core->SetDialogs(std::move(unattended));
  core->Start();
  ASSERT_TRUE(PumpUntil([&] { return !core->OnAir->Active(); }, 20000));
  ASSERT_EQ(shown->shown.size(), 1) << shown->shown.join('\n').toStdString();
  const QString print = QString::fromLatin1(TestCertificates::Fingerprint(certificates.SelfSignedPem()));
  EXPECT_TRUE(shown->shown[0].contains(print)) << "the refusal names what could be pinned: "
                                               << shown->shown[0].toStdString();
  EXPECT_TRUE(core->Setting("Server/Pin").toString().isEmpty());
  EXPECT_FALSE(first.SourceStatus("/main").has_value());
}
