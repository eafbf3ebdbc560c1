// Going on air against a real Icecast 2: both server types are accepted,
// delivered bytes reach a listener, the announced programme shows in the
// server's status, and every kind of failure ends the broadcast once without
// losing a posted byte from the save file.
#include <gtest/gtest.h>

#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>

#include "app/app_error.h"
#include "app/on_air_control.h"
#include "app/thread_syncs.h"
#include "net/socket_error_text.h"
#include "on_air_fixture.h"
#include "support/audio_probe.h"
#include "support/icecast_server.h"
#include "support/raw_listener.h"
#include "support/widget_app.h"

namespace {

// A few seconds of real MP3 (a 440 Hz tone), made once by lame.
const QByteArray& Mp3Stream() {
  static const QByteArray bytes = [] {
    const std::vector<int16_t> pcm = audioprobe::StereoTone(440, 6);
    QProcess lame;
    lame.start(testenv::FindProgram("lame"), {"-r", "-s", "44.1", "--bitwidth", "16", "-b", "128", "--quiet", "-", "-"});
    lame.waitForStarted();
    lame.write(reinterpret_cast<const char*>(pcm.data()), static_cast<qint64>(pcm.size() * 2));
    lame.closeWriteChannel();
    lame.waitForFinished(30000);
    return lame.readAllStandardOutput();
  }();
  return bytes;
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class OnAirIcecast : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    ASSERT_TRUE(dir.isValid());
    auto s = std::make_unique<TestSeam>(&sink);
    s->SavePath = dir.filePath("save.mp3");
    seam = s.get();
    control.SetEncoderSeam(std::move(s));
    TProgramInfo& p = view.Program;
    p.Title = "テスト放送";
    p.Genre = "トーク";
    p.Explain = "夜のおしゃべり";
    p.URL = "http://radio.example/";
    p.Mount = "/live";
    p.DJ = "たろう";
    p.Charset = "UTF-8";
    p.Server = "127.0.0.1";
    p.Password = server.SourcePassword;
    if (::testing::Test::HasFatalFailure()) return;
  }

  bool StartServer() {
    if (!server.Start()) {
      ADD_FAILURE() << server.Error().toStdString();
      return false;
    }
    view.Program.Port = server.Port();
    view.Program.Password = server.SourcePassword;
    return true;
  }

  // Hands `count` consecutive pieces of the MP3 stream from `offset` to the
  // encoder output path (save file, then the sink).
  int PostPieces(int offset, int count, int piece = 4000) {
    for (int i = 0; i < count; ++i, offset += piece) {
      const QByteArray block = Mp3Stream().mid(offset, piece);
      seam->Relay.EncodeProc(block.constData(), static_cast<int32_t>(block.size()));
    }
    return offset;
  }

  bool Ended() const { return !view.OnAir && view.IdleCount == 1; }

  QTemporaryDir dir;
  FakeView view;
  ScriptedDialogs dialogs;
  TOnAirControl control{&view, &dialogs, &Messages()};
  TSinkState state;
  TThreadSyncs sink{&state, &control};
  TestSeam* seam = nullptr;
  IcecastServer server;
};

TEST_F(OnAirIcecast, IcecastStartDeliversToListenersAndAnnouncesTheProgramme) {
  ASSERT_FALSE(Mp3Stream().isEmpty());
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(StartAndWait(control)) << dialogs.Errors.join("; ").toStdString();
  int offset = PostPieces(0, 8);
  PumpUntil([&] { return server.WaitForSource("/live", 100); }, 10000);
  const auto status = server.SourceStatus("/live");
  ASSERT_TRUE(status) << server.ErrorLog().toStdString();
  EXPECT_EQ(status->value("server_name").toString(), "テスト放送");
  EXPECT_EQ(status->value("genre").toString(), "トーク");
  EXPECT_EQ(status->value("server_description").toString(), "夜のおしゃべり");
  EXPECT_EQ(status->value("server_type").toString(), "audio/mpeg");

  IcecastListener listener;
  ASSERT_TRUE(listener.Open(server.Port(), "/live"));
  offset = PostPieces(offset, 30);
  PumpFor(200);
  const QByteArray heard = listener.ReadAtLeast(64000);
  ASSERT_GE(heard.size(), 64000);
  // What the listener hears is one unbroken stretch of what was posted.
  EXPECT_GE(Mp3Stream().left(offset).indexOf(heard.left(64000)), 0);

  control.BitFinalClick();
  EXPECT_TRUE(Ended());
  EXPECT_TRUE(dialogs.Errors.isEmpty());
  EXPECT_EQ(ReadFile(seam->SavePath), Mp3Stream().left(offset));
}

TEST_F(OnAirIcecast, ShoutcastStartUsesPortPlusOne) {
  ASSERT_TRUE(StartServer());
  view.Program.Type = 1;
  view.Program.Mount.clear();
  ASSERT_TRUE(StartAndWait(control)) << dialogs.Errors.join("; ").toStdString();
  PostPieces(0, 8);
  PumpUntil([&] { return server.WaitForSource(server.ShoutcastMount, 100); }, 10000);
  const auto status = server.SourceStatus(server.ShoutcastMount);
  ASSERT_TRUE(status) << server.ErrorLog().toStdString();
  EXPECT_EQ(status->value("server_name").toString(), "テスト放送");
  EXPECT_EQ(status->value("genre").toString(), "トーク");
  control.BitFinalClick();
  EXPECT_TRUE(dialogs.Errors.isEmpty());
}

TEST_F(OnAirIcecast, WrongPasswordEndsOnceAndSavesEveryPostedByte) {
  ASSERT_TRUE(StartServer());
  view.Program.Password = "wrong";
  ASSERT_TRUE(control.StartBroadcast());
  // The server answers 401 and closes; blocks posted meanwhile are saved.
  const int offset = PostPieces(0, 20);
  ASSERT_TRUE(PumpUntil([&] { return !view.OnAir; }));
  PumpFor(300);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(dialogs.Errors.size(), 1);
  // The server's answer was read: the user is told what it said.
  EXPECT_TRUE(dialogs.Errors.value(0).contains(QStringLiteral("パスワードを受け付けませんでした")) &&
              dialogs.Errors.value(0).contains(QStringLiteral("401")))
      << dialogs.Errors.value(0).toStdString();
  EXPECT_EQ(seam->Starts, 0) << "the encoder never started for a refused start";
  EXPECT_EQ(ReadFile(seam->SavePath), Mp3Stream().left(offset));
  EXPECT_EQ(seam->Stops, 1);
  EXPECT_EQ(seam->Closes, 1);
  EXPECT_FALSE(control.ManualDisconnect);  // a failure: reconnect may follow
}

TEST_F(OnAirIcecast, ServerStoppedMidStreamEndsOnceAndSavesEveryPostedByte) {
  ASSERT_TRUE(StartServer());
  ASSERT_TRUE(StartAndWait(control));
  int offset = PostPieces(0, 5);
  PumpUntil([&] { return server.WaitForSource("/live", 100); }, 10000);
  server.Stop();
  // Keep producing as an encoder would until the broadcast has ended.
  int previous = offset;
  for (int i = 0; i < 100 && view.OnAir; ++i) {
    previous = offset;
    offset = PostPieces(offset, 1, 1000);
    PumpFor(20);
  }
  PumpFor(200);
  const QByteArray saved = ReadFile(seam->SavePath);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(dialogs.Errors.size(), 1);
  // Everything posted before the stop ran is saved, without gaps; only a
  // piece posted after the stop had been queued may be missing.
  EXPECT_EQ(saved, Mp3Stream().left(saved.size()));
  EXPECT_GE(saved.size(), previous);
  EXPECT_FALSE(control.Connected());
}

TEST_F(OnAirIcecast, RefusedConnectionEndsOnceAndClosesTheSaveFile) {
  view.Program.Port = testenv::FreeLoopbackPort();
  // The start goes ahead; the refusal comes back from the connection's thread.
  ASSERT_TRUE(control.StartBroadcast());
  // Blocks an encoder posted before the error reached the handler are saved.
  const int offset = PostPieces(0, 3);
  EXPECT_TRUE(view.OnAir);  // until the posted stop runs
  ASSERT_TRUE(PumpUntil([&] { return !view.OnAir; }));
  EXPECT_TRUE(Ended());
  EXPECT_EQ(dialogs.Errors.size(), 1);
  EXPECT_EQ(dialogs.Errors.value(0), TSocketErrorText::Prefixed(TSocketErrorText::FromErrno(
                                         ECONNREFUSED, "127.0.0.1", view.Program.Port)));
  EXPECT_EQ(ReadFile(seam->SavePath), Mp3Stream().left(offset));
  EXPECT_EQ(seam->Closes, 1);
  EXPECT_EQ(seam->Starts, 0);
}

TEST_F(OnAirIcecast, SecondStartIsRefusedAndKeepsTheBroadcast) {
  RawListener raw;
  raw.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(raw.Start());
  view.Program.Port = raw.Port();
  ASSERT_TRUE(StartAndWait(control));
  try {
    control.StartBroadcast();
    FAIL() << "a second start must raise";
  } catch (const EAppError& e) {
    EXPECT_EQ(e.Text(), Msg("MSG_ALREADY_START"));
    control.HandleError(std::current_exception());
  }
  PumpFor(100);
  EXPECT_EQ(dialogs.Errors, QStringList{Msg("MSG_ALREADY_START")});
  EXPECT_TRUE(view.OnAir);
  EXPECT_TRUE(control.Connected());
  EXPECT_EQ(raw.Connections(), 1);
  control.BitFinalClick();
}

TEST_F(OnAirIcecast, ErrorsOutsideABroadcastStopNothing) {
  QSignalSpy stopping(&control, &TOnAirControl::BroadcastStopping);
  control.HandleError(std::make_exception_ptr(EAppError("page error")));
  PumpFor(50);
  EXPECT_EQ(dialogs.Errors, QStringList{"page error"});
  EXPECT_EQ(stopping.count(), 0);
  EXPECT_EQ(view.IdleCount, 0);

  // A stop request that arrives after the user already stopped runs no second stop.
  RawListener raw;
  raw.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(raw.Start());
  view.Program.Port = raw.Port();
  ASSERT_TRUE(StartAndWait(control));
  control.PostFinalBroadcast();
  control.BitFinalClick();
  PumpFor(50);
  EXPECT_EQ(stopping.count(), 1);
  EXPECT_TRUE(stopping.at(0).at(0).toBool());  // manual: no reconnect
}

TEST_F(OnAirIcecast, ConnectWaitIsBounded) {
  RawListener stalled;
  ASSERT_TRUE(stalled.Start(false, RawListener::TMode::NeverAccept));
  view.Program.Port = stalled.Port();
  control.Connection()->ConnectTimeoutMs = 1000;
  ASSERT_TRUE(control.StartBroadcast());
  ASSERT_TRUE(PumpUntil([&] { return !dialogs.Errors.isEmpty(); }, 5000)) << "a server that never answers must fail the start";
  EXPECT_EQ(dialogs.Errors.value(0),
            TSocketErrorText::Prefixed(TSocketErrorText::ConnectTimeout("127.0.0.1", stalled.Port(), 1)));
  ASSERT_TRUE(PumpUntil([&] { return !view.OnAir; }));
}

}  // namespace
