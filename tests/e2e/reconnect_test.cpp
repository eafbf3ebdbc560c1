// Reconnecting after the server went away, through the whole program: a tone
// from a private PulseAudio source, LAME, a private Icecast 2 that is stopped
// in the middle of the broadcast and started again on the same ports, and a
// listener that must hear the tone again once the program is back on air.
#include <gtest/gtest.h>

#include "support/event_pump.h"
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

#include "app/encoder_engine.h"
#include "app/on_air_control.h"
#include "app/ui/dialog_reconnect.h"
#include "app/ui/form1.h"
#include "app/status_timers.h"
#include "audio/audio_system.h"
#include "e2e_support.h"
#include "encode/ui/form_stream.h"
#include "support/pulse_daemon.h"
#include "support/test_env.h"
#include "support/widget_app.h"
#include "ui/form_advance.h"
#include "ui/form_general.h"
#include "ui/prop_grid.h"
#include "ui/radio_group.h"
#include "ui/schedule_group.h"

namespace {

using namespace e2e;

const QString kMount = QStringLiteral("/relay");
const QString kTitle = QStringLiteral("relay test");

// What this process holds, for comparing before and after many cycles.
struct Holdings {
  int fds = 0;
  int threads = 0;
  int children = 0;
  long rssKiB = 0;
};

int CountEntries(const char* dir) {
  return static_cast<int>(QDir(dir).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

Holdings Measure() {
  Holdings h;
  h.fds = CountEntries("/proc/self/fd");
  h.threads = CountEntries("/proc/self/task");
  QSet<QByteArray> children;
  for (const QString& task : QDir("/proc/self/task").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile f("/proc/self/task/" + task + "/children");
    if (f.open(QIODevice::ReadOnly))
      for (const QByteArray& pid : f.readAll().simplified().split(' '))
        if (!pid.isEmpty()) children.insert(pid);
  }
  h.children = static_cast<int>(children.size());
  QFile statm("/proc/self/statm");
  if (statm.open(QIODevice::ReadOnly)) {
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() > 1) h.rssKiB = fields[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024);
  }
  return h;
}

class Reconnecting : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    ASSERT_TRUE(pulse.Start()) << pulse.Error().toStdString();
    ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
    auto scripted = std::make_unique<ScriptedDialogs>();
    dialogs = scripted.get();
    window = std::make_unique<TForm1>(testenv::ProgramDir(), std::move(scripted));
    window->ConfirmClose = false;
    ASSERT_TRUE(PumpUntil(
        [&] {
          return window->Audio->Recording() &&
                 window->Audio->Recording()->CurrentState() == TRecordDevice::State::Capturing;
        },
        5000));
    pulse.StartFeeding("mic", PulseDaemon::Tone(1000, 0.5));

    TFormGeneral* g = window->FormGeneral;
    g->EditServer->setEditText("127.0.0.1");
    g->SpinPort->setValue(icecast.Port());
    g->EditPassword->setText(icecast.SourcePassword);
    g->GroupRadioType->SetItemIndex(0);
    g->PropGrid1->SetValue("Title", kTitle);
    g->PropGrid1->SetValue("Mount", kMount);
    TFormStream* s = window->FormStream;
    s->EncType1->setChecked(true);
    s->SpeedLame->click();
    s->EncodeChannel->setCurrentIndex(1);
    s->EncodeSRate->setCurrentText("44100");
    s->EncodeBrate->setCurrentText("128");
    s->CheckSaveStreamWave->setChecked(false);
    s->CheckSaveStreamMP3->setChecked(false);
    schedule()->CheckReconnect->setChecked(true);

    TOnAirControl* onAir = window->OnAir;
    QObject::connect(onAir, &TOnAirControl::BroadcastStarted, [this] { ++started; });
    QObject::connect(onAir, &TOnAirControl::BroadcastStopping, [this](bool manual) {
      if (!manual) ++unintendedEnds;
    });
    // Every count the countdown shows, in order.
    const auto record = [this](int left) { counts << left; };
    QObject::connect(window->StatusTimers, &TStatusTimers::ReconnectBegun, record);
    QObject::connect(window->StatusTimers, &TStatusTimers::ReconnectCountShown, record);
  }
  void TearDown() override {
    if (!window) return;
    if (countdown()->Counting()) countdown()->ButtonCancelClick();
    if (window->OnAir->Connected()) window->BitFinalClick();
    window->Shutdown();
    window.reset();
  }

  TScheduleGroup* schedule() const { return window->FormAdvance->GroupSchedule; }
  TDialogReconnect* countdown() const { return window->DialogReconnect; }

  // On air with our stream on the server (not some other source on the mount).
  bool OurStreamOnServer() const {
    const auto status = icecast.SourceStatus(kMount);
    return window->OnAir->Connected() && status && status->value("server_name").toString() == kTitle;
  }
  void GoOnAir() {
    window->BitStartClick();
    testenv::PumpUntil([&] { return !window->OnAir->Starting(); }, 15000);
    ASSERT_TRUE(window->OnAir->Connected()) << dialogs->shown.join('\n').toStdString();
    ASSERT_TRUE(PumpUntil([&] { return OurStreamOnServer(); }, 5000)) << icecast.ErrorLog().toStdString();
  }
  // A listener that joins now hears the tone.
  void ExpectToneHeard(const char* name) {
    const QByteArray heard = Listen(icecast.Port(), kMount, 128000 / 8 * 2);
    EXPECT_NEAR(HeardToneHz(listened, QString::fromLatin1(name), heard), 1000.0, 5.0)
        << name << ": heard " << heard.size() << " bytes";
  }
  // How often the countdown has begun (each begins by showing SpinReconnect).
  int CountdownsBegun() const { return static_cast<int>(counts.count(schedule()->SpinReconnect->value())); }

  PulseDaemon pulse;
  IcecastServer icecast;
  QTemporaryDir listened;
  ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TForm1> window;
  int started = 0;
  int unintendedEnds = 0;
  QList<int> counts;
};

}  // namespace

TEST_F(Reconnecting, ServerGoneIsRetriedUntilItIsBackAndAManualStopStaysStopped) {
  schedule()->SpinReconnect->setValue(1);
  GoOnAir();
  ExpectToneHeard("before.mp3");

  icecast.Stop();  // an orderly shutdown of the server
  ASSERT_TRUE(PumpUntil([&] { return !window->OnAir->Connected() && countdown()->Counting(); }, 10000));
  EXPECT_TRUE(countdown()->isVisible());
  EXPECT_TRUE(window->LabelStatus->text().startsWith(QStringLiteral("切断されました")))
      << window->LabelStatus->text().toStdString();
  // While the server is away every new start is refused, and each refusal
  // begins the countdown again.
  ASSERT_TRUE(PumpUntil([&] { return CountdownsBegun() >= 3; }, 15000)) << counts.size();
  EXPECT_FALSE(window->OnAir->Connected());
  EXPECT_EQ(started, 1) << "no refused start may count as on air";
  // SpinReconnect + 1 ticks per attempt: the start follows the tick that showed 0.
  const QList<int> oneRound = {1, 0};
  EXPECT_EQ(counts.mid(0, 4), oneRound + oneRound);

  ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
  ASSERT_TRUE(PumpUntil([&] { return OurStreamOnServer(); }, 10000)) << dialogs->shown.join('\n').toStdString();
  EXPECT_FALSE(countdown()->Counting());
  EXPECT_FALSE(countdown()->isVisible());
  EXPECT_EQ(started, 2);
  ExpectToneHeard("after.mp3");

  const int endsBefore = unintendedEnds;
  window->BitFinalClick();
  EXPECT_FALSE(window->OnAir->Connected());
  PumpUntil([] { return false; }, 2500);
  EXPECT_FALSE(countdown()->Counting()) << "a manual stop never reconnects";
  EXPECT_FALSE(window->OnAir->Connected());
  EXPECT_EQ(started, 2);
  EXPECT_EQ(unintendedEnds, endsBefore);
}

TEST_F(Reconnecting, CancelEndsTheRetries) {
  schedule()->SpinReconnect->setValue(1);
  GoOnAir();
  icecast.Stop(false);
  ASSERT_TRUE(PumpUntil([&] { return CountdownsBegun() >= 2; }, 10000));
  ASSERT_TRUE(countdown()->Counting());
  countdown()->ButtonCancelClick();
  EXPECT_FALSE(countdown()->Counting());
  EXPECT_FALSE(countdown()->isVisible());

  ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
  const int shownBefore = static_cast<int>(dialogs->shown.size());
  PumpUntil([] { return false; }, 3000);
  EXPECT_FALSE(window->OnAir->Connected());
  EXPECT_FALSE(icecast.SourceStatus(kMount).has_value());
  EXPECT_EQ(started, 1);
  EXPECT_EQ(dialogs->shown.size(), shownBefore) << "no further attempt after the cancel";
}

TEST_F(Reconnecting, MountStillInUseIsRetriedWithoutTheUser) {
  schedule()->SpinReconnect->setValue(2);
  GoOnAir();
  // The server comes back at once, but another source takes the mount first:
  // the program's new start gets "403 Mountpoint in use" and a closed socket.
  ASSERT_TRUE(icecast.Restart(false)) << icecast.Error().toStdString();
  IcecastSource other;
  ASSERT_TRUE(other.Open(icecast.Port(), kMount, icecast.SourcePassword, "other"));
  ASSERT_TRUE(PumpUntil(
      [&] {
        const auto s = icecast.SourceStatus(kMount);
        return s && s->value("server_name").toString() == "other";
      },
      5000));
  // Each refused start ends as a failure (the server's answer is read), never on air.
  ASSERT_TRUE(PumpUntil([&] { return unintendedEnds >= 2 && countdown()->Counting(); }, 15000))
      << "started " << started << ", ended " << unintendedEnds;
  EXPECT_EQ(started, 1) << "a refused start never counts as on air";
  EXPECT_EQ(icecast.SourceStatus(kMount)->value("server_name").toString(), "other");
  EXPECT_TRUE(icecast.ErrorLog().contains("in use")) << "the server refused the program's source";
  const QString shown = dialogs->shown.join('\n');
  EXPECT_TRUE(shown.contains(QStringLiteral("マウントポイントを受け付けませんでした")) &&
              shown.contains(QStringLiteral("サーバーの応答: 403")))
      << shown.toStdString();

  other.Close();
  ASSERT_TRUE(PumpUntil([&] { return OurStreamOnServer(); }, 15000)) << icecast.ErrorLog().toStdString();
  EXPECT_FALSE(countdown()->Counting());
  ExpectToneHeard("freed.mp3");
}

TEST_F(Reconnecting, TenCyclesLeaveNoDescriptorThreadProcessOrMemoryBehind) {
  schedule()->SpinReconnect->setValue(0);
  GoOnAir();
  Holdings first;
  for (int cycle = 1; cycle <= 10; ++cycle) {
    SCOPED_TRACE(cycle);
    const int startedBefore = started;
    ASSERT_TRUE(icecast.Restart(false)) << icecast.Error().toStdString();
    ASSERT_TRUE(PumpUntil([&] { return started > startedBefore && OurStreamOnServer(); }, 15000))
        << dialogs->shown.join('\n').toStdString();
    // Encoded bytes flow again before anything is counted.
    const uint64_t produced = window->Encoder->Pipe().OutputBytes();
    ASSERT_TRUE(PumpUntil([&] { return window->Encoder->Pipe().OutputBytes() > produced + 8000; }, 5000));
    if (cycle == 1) first = Measure();
  }
  const Holdings last = Measure();
  std::fprintf(stderr, "after cycle 1: %d fds, %d threads, %d children, %ld KiB; after cycle 10: %d, %d, %d, %ld KiB\n",
               first.fds, first.threads, first.children, first.rssKiB, last.fds, last.threads, last.children,
               last.rssKiB);
  EXPECT_EQ(last.fds, first.fds);
  EXPECT_EQ(last.children, first.children);
  // Qt's worker pools may keep one more idle thread; a leak would add one per cycle.
  EXPECT_LE(last.threads, first.threads + 1);
#if !defined(__SANITIZE_ADDRESS__)
  // Under AddressSanitizer freed blocks sit in its quarantine and resident
  // memory grows regardless; its leak check at exit takes this place there.
  EXPECT_LT(last.rssKiB - first.rssKiB, 20 * 1024) << first.rssKiB << " KiB -> " << last.rssKiB << " KiB";
#endif
  ExpectToneHeard("tenth.mp3");
}
