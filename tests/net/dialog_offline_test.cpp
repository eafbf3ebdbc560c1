// The offline mode window over a running relay: playing the relayed stream
// (and "Bufferring" while the player opens), stopping it, recording to a
// temporary file named after the stream's kind, playing the recording, the
// displays, and what closing the window leaves behind.
#include "net/ui/dialog_offline.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include "net/offline_relay.h"
#include "net/relay_test_peers.h"
#include "support/event_pump.h"
#include "support/widget_app.h"

using namespace relay_peers;

namespace {

class DialogOfflineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    // Players without a sound server discard what they play; temporary files land here.
    qputenv("PULSE_SERVER", (dir.path() + "/no-server").toLocal8Bit());
    qputenv("TMPDIR", dir.path().toLocal8Bit());
    TDialogOffline::RecordPath().clear();
    QByteArray pcm(176400 * 10, '\0');  // enough for the player to find the stream's format
    auto* s = reinterpret_cast<int16_t*>(pcm.data());
    for (int i = 0; i < pcm.size() / 2; ++i) s[i] = static_cast<int16_t>((i / 2 % 44) < 22 ? 8000 : -8000);
    QProcess lame;
    lame.start("lame", {"-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian", "-b", "128", "--quiet",
                        "-", "-"});
    ASSERT_TRUE(lame.waitForStarted());
    lame.write(pcm);
    lame.closeWriteChannel();
    ASSERT_TRUE(lame.waitForFinished(30000));
    mp3 = lame.readAllStandardOutput();
    ASSERT_GT(mp3.size(), 10000);
    ASSERT_NE(relay.Open(), 0) << relay.Error().toStdString();
  }
  std::unique_ptr<TDialogOffline> MakeDialog() {
    auto d = std::make_unique<TDialogOffline>(relay);
    d->ShowMessage = [this](const QString& t) { messages << t; };
    return d;
  }
  QStringList TempFiles() const { return QDir(dir.path()).entryList({"tvn*"}, QDir::Files); }

  QTemporaryDir dir;
  QByteArray mp3;
  TOfflineRelay relay{0, 0};
  QStringList messages;
};

QByteArray Head() { return "SOURCE /live ICE/1.0\r\nContent-Type: audio/mpeg\r\n\r\n"; }

}  // namespace

TEST_F(DialogOfflineTest, PlaysTheRelayedStreamAndStops) {
  auto d = MakeDialog();
  SourceClient source(relay.SourcePort(), Head(), mp3, true);
  ASSERT_TRUE(testenv::PumpUntil([&] { return relay.EncodeType() == TRelayStreamType::etMP3; }));
  d->BitPlay->click();
  EXPECT_TRUE(d->PlayerStarting());
  d->BitPlay->click();  // still opening: the relay holds back the first second
  EXPECT_EQ(messages, QStringList{"Bufferring"});
  ASSERT_TRUE(testenv::PumpUntil([&] { return d->Playing(); }, 20000));
  EXPECT_TRUE(relay.Reading());
  ASSERT_TRUE(testenv::PumpUntil([&] { return source.Sent(); }, 20000));
  // The relay's own thread moves the queue meanwhile: the tick shows a count
  // from between the two readings.
  const int before = relay.QueueCount();
  d->Timer2Timer();
  const int after = relay.QueueCount();
  EXPECT_GE(d->SpinQueue->value(), std::min(before, after));
  EXPECT_LE(d->SpinQueue->value(), std::max(before, after));

  d->BitStop->click();
  EXPECT_FALSE(d->Playing());
  EXPECT_TRUE(testenv::PumpUntil([&] { return !relay.Reading(); }));
}

TEST_F(DialogOfflineTest, RecordsToATemporaryFileAndPlaysItBack) {
  auto d = MakeDialog();
  SourceClient source(relay.SourcePort(), Head(), mp3, true, false);
  ASSERT_TRUE(testenv::PumpUntil([&] { return relay.EncodeType() == TRelayStreamType::etMP3; }));
  d->SpeedRecord->click();
  ASSERT_TRUE(relay.Recording());
  const QString path = TDialogOffline::RecordPath();
  EXPECT_TRUE(QFileInfo(path).fileName().startsWith("tvn"));
  EXPECT_TRUE(path.endsWith(".mp3"));
  EXPECT_EQ(QFileInfo(path).absolutePath(), QDir(dir.path()).absolutePath());
  source.Go();
  ASSERT_TRUE(testenv::PumpUntil([&] { return relay.ReceivedTotal() == static_cast<uint64_t>(mp3.size()); }, 20000));
  d->Timer3Timer();
  EXPECT_TRUE(d->LampRed());
  EXPECT_NE(d->LabelReceive->text(), "0.000 kbps");

  d->SpeedRecPlay->click();  // releases Record: the file closes and plays
  EXPECT_FALSE(d->SpeedRecord->isChecked());
  EXPECT_FALSE(relay.Recording());
  EXPECT_TRUE(d->RecordPlaying());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), mp3);
  d->Timer3Timer();
  EXPECT_FALSE(d->LampRed());

  // Recording again replaces the file with a new one.
  d->SpeedRecord->click();
  EXPECT_FALSE(d->RecordPlaying());
  EXPECT_FALSE(QFile::exists(path));
  const QString second = TDialogOffline::RecordPath();
  EXPECT_NE(second, path);
  EXPECT_TRUE(QFile::exists(second));

  d.reset();  // closing deletes the recording and leaves no temporary file
  EXPECT_FALSE(relay.Recording());
  EXPECT_TRUE(TempFiles().isEmpty()) << TempFiles().join(",").toStdString();
  EXPECT_EQ(TDialogOffline::RecordPath(), second);  // the name outlives the window
}

TEST_F(DialogOfflineTest, AnUnknownKindRecordsUnderThePreviousName) {
  auto d = MakeDialog();
  {
    SourceClient source(relay.SourcePort(), "pass\r\ncontent-type: audio/x-unknown\r\n\r\n", "abc", true);
    ASSERT_TRUE(testenv::PumpUntil([&] { return relay.ReceivedTotal() > 0; }));
    d->SpeedRecord->click();  // no earlier name: the temporary name itself
    ASSERT_TRUE(relay.Recording());
    EXPECT_TRUE(QFileInfo(TDialogOffline::RecordPath()).fileName().startsWith("tvn"));
    const QString first = TDialogOffline::RecordPath();
    d->SpeedRecord->click();
    d->SpeedRecord->click();
    EXPECT_EQ(TDialogOffline::RecordPath(), first);
    EXPECT_EQ(TempFiles(), QStringList{QFileInfo(first).fileName()});
  }
}

TEST_F(DialogOfflineTest, ClosingWhileThePlayerOpensEndsEverything) {
  auto d = MakeDialog();
  SourceClient source(relay.SourcePort(), Head(), mp3, true, false);  // head only: nothing to play yet
  ASSERT_TRUE(testenv::PumpUntil([&] { return relay.Executing() && !relay.ContentType().isEmpty(); }));
  d->BitPlay->click();
  ASSERT_TRUE(testenv::PumpUntil([&] { return relay.Reading(); }));
  d.reset();  // gives up the opening player and returns
  // The relay's event loop sees the closed player on its next turn.
  EXPECT_TRUE(testenv::PumpUntil([&] { return !relay.Reading(); }, 3000));
}
