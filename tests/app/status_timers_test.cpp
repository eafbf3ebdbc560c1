#include "app/status_timers.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>
#include <QToolButton>

#include "app/app_error.h"
#include "app/broadcast_core.h"
#include "app/encoder_engine.h"
#include "app/on_air_control.h"
#include "app/source_connection.h"
#include "app/ui/dialog_reconnect.h"
#include "app/ui/error_dialog.h"
#include "app/ui/form1.h"
#include "net/socket_error_text.h"
#include "on_air_fixture.h"
#include "support/event_pump.h"
#include "support/icecast_server.h"
#include "support/raw_listener.h"
#include "support/test_env.h"
#include "support/widget_app.h"
#include "ui/form_advance.h"
#include "ui/form_general.h"
#include "ui/meta_data_group.h"
#include "ui/prop_grid.h"
#include "ui/radio_group.h"
#include "ui/schedule_group.h"

namespace {

// Before any test, also while the runner only lists them.
[[maybe_unused]] QApplication& kApp = testenv::WidgetApp();

// Stands in for the application clock: Now and TickMs return whatever the two public fields hold
// at the moment of the call, so a test moves wall time and the millisecond counter directly.
class FakeClock : public TAppClock {
 public:
  // The start time is 20:00:00.400. Stepping by whole seconds gives ticks at 20:00:00.400 through
  // 20:00:04.400, all before a 20:00:05 start, and then 20:00:05.400, the first tick at or past
  // it.
  QDateTime now{QDate(2026, 12, 12), QTime(20, 0, 0, 400)};
  // Millisecond counter for the handlers. The stalled-server test adds 10000 to it, so the next
  // Timer3 tick runs ten seconds of tick time after the one before.
  uint32_t tick = 1000;
  QDateTime Now() const override { return now; }
  uint32_t TickMs() const override { return tick; }
};

// Members initialise in declaration order: the clock and the dialogs exist before the form, and
// the two references are bound only after the form is built.
struct Window {
  FakeClock clock;
  // Ownership passes to the form through the unique_ptr. The raw pointer stays only so tests can
  // read the recorded errors, and it is valid only while form lives.
  ScriptedDialogs* dialogs = new ScriptedDialogs;
  TForm1 form{testenv::ProgramDir(), std::unique_ptr<TDialogService>(dialogs)};
  TStatusTimers& timers = *form.StatusTimers;
  TScheduleGroup& schedule = *form.FormAdvance->GroupSchedule;

  Window() {
    form.ConfirmClose = false;
    // The clock is set before any handler runs, so every tick reads the fake time instead of real
    // time.
    timers.SetClock(&clock);
    // Only the ticks a test runs by hand.
    for (QTimer* t : {timers.Timer2, timers.Timer3, timers.Timer5, timers.Timer6, timers.Timer8}) t->stop();
  }
  // Fills the General page as a user would. In these tests, type 0 gives the mount-based address
  // and the SOURCE login, while type 1 gives a bare host:port address.
  void Server(const QString& host, int port, int type, const QString& mount) {
    form.FormGeneral->EditServer->setCurrentText(host);
    form.FormGeneral->SpinPort->setValue(port);
    form.FormGeneral->GroupRadioType->SetItemIndex(type);
    form.FormGeneral->PropGrid1->SetValue(QStringLiteral("Mount"), mount);
  }
};

}  // namespace

// With type 0 the port is written as four digits and the mount gets .m3u, so port 80 shows as
// 0080. Type 1 drops the mount and ends at the slash.
TEST(StatusTimers, ListeningAddressFollowsTheGeneralPage) {
  Window w;
  w.Server(QStringLiteral("example.net"), 80, 0, QStringLiteral("/live"));
  w.timers.Timer6Timer();
  EXPECT_EQ(w.form.EditCast->text(), QStringLiteral("http://example.net:0080/live.m3u"));
  w.Server(QStringLiteral("example.net"), 8000, 1, QStringLiteral("/live"));
  w.timers.Timer6Timer();
  EXPECT_EQ(w.form.EditCast->text(), QStringLiteral("http://example.net:8000/"));
}

TEST(StatusTimers, ThroughputTickShowsTheSecondsBytes) {
  Window w;
  w.timers.Meter.AddSent(131072);
  w.timers.Timer3Timer();
  EXPECT_EQ(w.form.LabelSpeed->text(), QStringLiteral("1024.000 kbps"));
  EXPECT_EQ(w.form.LabelStatus->text(), QStringLiteral("Total of 0.1250 MB sent"));
  w.timers.Timer3Timer();  // the second's count was taken: nothing new
  EXPECT_EQ(w.form.LabelSpeed->text(), QStringLiteral("0.000 kbps"));
}

// A save that stopped is shown in the error dialog and stays in the status
// line after the throughput text; it ends nothing.
TEST(StatusTimers, StoppedSaveStaysInTheStatusLine) {
  Window w;
  const QString status = QStringLiteral("保存停止: ディスクの空き容量がありません");
  // Sets the note as a stopped save would leave it, so the later Timer3 tick has something to
  // append.
  w.timers.StatusNote = status;
  // The error arrives as an exception_ptr. Its first text goes to the error dialog and its second
  // to the status line, and the broadcast is not ended.
  w.form.OnAir->HandleError(std::make_exception_ptr(ESaveError(QStringLiteral("放送の保存を停止しました"), status)));
  EXPECT_EQ(w.form.LabelStatus->text(), status);
  EXPECT_EQ(w.dialogs->Errors, QStringList{QStringLiteral("放送の保存を停止しました")});
  w.timers.Meter.AddSent(131072);
  w.timers.Timer3Timer();
  // Throughput text first, then two spaces, then the note: the tick appends the note instead of
  // overwriting it.
  EXPECT_EQ(w.form.LabelStatus->text(), QStringLiteral("Total of 0.1250 MB sent  ") + status);
}

// Start and end are checked only on Timer5 ticks. Reconnect is switched on, yet the scheduled end
// must set ManualDisconnect, so no countdown follows.
TEST(StatusTimers, ScheduledStartAndEndOnTheirTicksAndNoReconnectAfterTheEnd) {
  RawListener server;
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start());
  Window w;
  w.Server(QStringLiteral("127.0.0.1"), server.Port(), 0, QStringLiteral("/live"));
  w.schedule.CheckReconnect->setChecked(true);
  w.schedule.CheckAutoStart->setChecked(true);
  w.schedule.AutoStartDatePicker->setDate(QDate(2026, 12, 12));
  w.schedule.AutoStartTimePicker->setTime(QTime(20, 0, 5));
  w.schedule.CheckAutoEnd->setChecked(true);
  w.schedule.AutoEndDatePicker->setDate(QDate(2026, 12, 12));
  w.schedule.AutoEndTimePicker->setTime(QTime(20, 0, 8));

  // The comma expression advances the clock by one second after each tick, and all five ticks fall
  // before the start time.
  for (int s = 0; s < 5; ++s, w.clock.now = w.clock.now.addSecs(1)) {
    w.timers.Timer5Timer();
    EXPECT_FALSE(w.form.OnAir->Connected()) << "tick " << s;
  }
  w.timers.Timer5Timer();  // 20:00:05
  // The connection is made asynchronously, so the event loop is pumped until the listener's reply
  // has been handled.
  EXPECT_TRUE(PumpUntil([&] { return w.form.OnAir->Connected(); }));
  // Going on air starts the throughput timer. The scheduled end must stop it and put the idle text
  // back in the status label.
  EXPECT_TRUE(w.timers.Timer3->isActive());
  w.clock.now = w.clock.now.addSecs(3);  // 20:00:08
  w.timers.Timer5Timer();
  EXPECT_FALSE(w.form.OnAir->Connected());
  EXPECT_TRUE(w.form.OnAir->ManualDisconnect);
  EXPECT_FALSE(w.form.DialogReconnect->Counting()) << "a scheduled end never reconnects";
  EXPECT_FALSE(w.timers.Timer3->isActive());
  EXPECT_EQ(w.form.LabelStatus->text(), QStringLiteral("Status"));
  // The listener keeps the first request it got, which shows that the source login used the
  // configured mount.
  const auto handshake = server.WaitForRequest(1000);
  ASSERT_TRUE(handshake.has_value());
  EXPECT_TRUE(handshake->startsWith("SOURCE /live ICE/1.0\r\n")) << handshake->toStdString();
}

// NeverRead leaves the socket unread, so the client's send buffer fills. A full buffer alone must
// be tolerated, and only a tick 10000 ms later ends the broadcast as if the server were lost,
// starting the 5-second countdown set below.
TEST(StatusTimers, ServerThatStopsReadingEndsTheBroadcastAndTheCountdownStarts) {
  RawListener server;  // takes the connection, then reads nothing
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start(false, RawListener::TMode::NeverRead));
  Window w;
  w.Server(QStringLiteral("127.0.0.1"), server.Port(), 0, QStringLiteral("/live"));
  w.schedule.CheckReconnect->setChecked(true);
  w.schedule.SpinReconnect->setValue(5);
  ASSERT_TRUE(StartAndWait(*w.form.OnAir));
  // Feed until the system's buffers are full and the data stays with the
  // connection (still waiting a moment later).
  const QByteArray block(4096, '\x55');
  // True only if bytes are pending both now and after 50 ms of event pumping, which rules out data
  // that was merely between writes.
  const auto stuck = [&] {
    if (w.form.OnAir->Connection()->PendingBytes() == 0) return false;
    PumpFor(50);
    return w.form.OnAir->Connection()->PendingBytes() > 0;
  };
  // At most 4000 blocks of 4096 bytes, 16384000 bytes in all, which bounds the loop if the buffers
  // never fill.
  for (int i = 0; i < 4000 && !stuck(); ++i) w.form.OnAir->DeliverEncoded(block);
  ASSERT_GT(w.form.OnAir->Connection()->PendingBytes(), 0);
  // The tick value is unchanged, so pending data with no elapsed time must not end anything.
  w.timers.Timer3Timer();
  EXPECT_TRUE(w.form.OnAir->Connected()) << "a full buffer alone is no failure";
  // Ten seconds of tick time pass while data is still pending, and the next tick treats that as a
  // stalled server.
  w.clock.tick += 10000;
  w.timers.Timer3Timer();
  ASSERT_TRUE(testenv::PumpUntil([&] { return !w.form.OnAir->Connected(); }));
  // The countdown starts only after the disconnect has been handled, so it is awaited separately.
  ASSERT_TRUE(testenv::PumpUntil([&] { return w.form.DialogReconnect->Counting(); }));
  EXPECT_TRUE(
      w.form.LabelStatus->text().startsWith(QStringLiteral("切断されました (接続エラー: サーバーが 10 秒間")))
      << w.form.LabelStatus->text().toStdString();
  EXPECT_TRUE(w.form.LabelStatus->text().endsWith(QStringLiteral("あと 5 秒で再接続")))
      << w.form.LabelStatus->text().toStdString();
  // One countdown step lowers the shown seconds from 5 to 4, and the status line follows the
  // dialog.
  w.form.DialogReconnect->Timer1Timer();
  EXPECT_TRUE(w.form.LabelStatus->text().endsWith(QStringLiteral("あと 4 秒で再接続")));
  // Cancel stops the countdown, so the form is torn down with no reconnect pending.
  w.form.DialogReconnect->ButtonCancelClick();
  EXPECT_FALSE(w.form.DialogReconnect->Counting());
}

// A start that falls due while already on air is reported through the dialogs and leaves the
// running connection alone. Reconnect is armed to show that the refusal starts no countdown
// either.
TEST(StatusTimers, ScheduledStartWhileOnAirIsShownAndTheBroadcastGoesOn) {
  RawListener server;
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start());
  Window w;
  w.Server(QStringLiteral("127.0.0.1"), server.Port(), 0, QStringLiteral("/live"));
  w.schedule.CheckReconnect->setChecked(true);
  w.schedule.SpinReconnect->setValue(5);
  w.form.FormAdvance->GroupMeta->ButtonSendMetaAuto->setChecked(false);  // no title connection
  ASSERT_TRUE(StartAndWait(*w.form.OnAir));
  w.schedule.CheckAutoStart->setChecked(true);
  w.schedule.AutoStartDatePicker->setDate(w.clock.now.date());
  w.schedule.AutoStartTimePicker->setTime(QTime(20, 0, 1));
  w.timers.Timer5Timer();  // 20:00:00: not yet
  EXPECT_TRUE(w.dialogs->Errors.isEmpty());
  w.clock.now = w.clock.now.addSecs(1);
  w.timers.Timer5Timer();
  EXPECT_EQ(w.dialogs->Errors, QStringList{Msg("MSG_ALREADY_START")});
  // Lets any queued effect of the due start run before the state is read.
  QCoreApplication::processEvents();
  EXPECT_TRUE(w.form.OnAir->Connected());
  EXPECT_FALSE(w.form.DialogReconnect->Counting());
  // The listener count's poll may also have connected by now; only source logins count.
  int sourceLogins = 0;
  for (int i = 0; i < server.Connections(); ++i) sourceLogins += server.Received(i).startsWith("SOURCE ");
  EXPECT_EQ(sourceLogins, 1) << "the due start opened no second source connection";
}

// After an unintended end the countdown runs; each of these ends it, and its
// seconds running out afterwards start nothing.
TEST(StatusTimers, TheCountdownEndsWithAScheduledEndAStartByHandAndAStopByTheUser) {
  RawListener server;
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start());
  // Each case gets a fresh Window but shares the one listener, which answers every case the same
  // way.
  enum class TEnd { ScheduledEnd, StartByHand, StopByUser };
  for (TEnd end : {TEnd::ScheduledEnd, TEnd::StartByHand, TEnd::StopByUser}) {
    SCOPED_TRACE(static_cast<int>(end));
    Window w;
    w.Server(QStringLiteral("127.0.0.1"), server.Port(), 0, QStringLiteral("/live"));
    w.form.FormAdvance->GroupMeta->ButtonSendMetaAuto->setChecked(false);  // no title connection
    w.schedule.CheckReconnect->setChecked(true);
    w.schedule.SpinReconnect->setValue(3);
    // With ManualDisconnect false, FinalBroadcast looks like an unintended end, which starts the
    // countdown from the 3 seconds set above.
    w.form.OnAir->ManualDisconnect = false;
    w.form.OnAir->FinalBroadcast();  // as a lost server ends it
    ASSERT_TRUE(w.timers.ReconnectCounting());
    // One tick takes the count from 3 to 2, so each of the endings below happens mid-countdown.
    w.timers.ReconnectTick();
    ASSERT_EQ(w.timers.ReconnectCount(), 2);

    switch (end) {
      case TEnd::ScheduledEnd:
        w.schedule.CheckAutoEnd->setChecked(true);
        w.schedule.AutoEndDatePicker->setDate(w.clock.now.date());
        // The end time equals the clock's current time, so the Timer5 tick below already finds it
        // due.
        w.schedule.AutoEndTimePicker->setTime(w.clock.now.time());
        w.timers.Timer5Timer();
        break;
      case TEnd::StartByHand:
        w.form.BitStartClick();
        // Only the start by hand leaves a broadcast behind, so only this case waits for the
        // connection.
        ASSERT_TRUE(PumpUntil([&] { return w.form.OnAir->Connected(); })) << w.dialogs->Errors.join("; ").toStdString();
        break;
      case TEnd::StopByUser:
        w.form.BitFinalClick();
        break;
    }
    EXPECT_FALSE(w.timers.ReconnectCounting());
    EXPECT_FALSE(w.form.DialogReconnect->Counting());
    EXPECT_FALSE(w.form.DialogReconnect->isVisible());

    // Five ticks outlast the 2 seconds that were left. After a proper ending they must start
    // nothing, and the 50 ms pump gives any wrongly started connect time to show.
    for (int s = 0; s < 5; ++s) w.timers.ReconnectTick();
    PumpFor(50);
    EXPECT_EQ(w.form.OnAir->Active(), end == TEnd::StartByHand);
    EXPECT_TRUE(w.dialogs->Errors.isEmpty()) << w.dialogs->Errors.join("; ").toStdString();
  }
}

// The server's reason stays in the status line after a refused start, also
// when the broadcast before it was stopped by hand (no reconnect follows).
TEST(StatusTimers, ARefusedPasswordLeavesTheServersReasonInTheStatusLine) {
  // A server that checks the password. The test expects its refusal's reason and the 401 status in
  // the form's status line.
  IcecastServer server;
  ASSERT_TRUE(server.Start()) << server.Error().toStdString();
  Window w;
  w.Server(QStringLiteral("127.0.0.1"), server.Port(), 0, QStringLiteral("/live"));
  w.form.FormGeneral->EditPassword->setText(QStringLiteral("wrong"));
  w.form.FormAdvance->GroupMeta->ButtonSendMetaAuto->setChecked(false);  // no title connection
  w.schedule.CheckReconnect->setChecked(false);
  // Both values of ManualDisconnect before the start must leave the server's reason in the status
  // line. Reconnect is off, so no countdown text replaces it.
  for (bool stoppedByHandBefore : {false, true}) {
    SCOPED_TRACE(stoppedByHandBefore);
    w.dialogs->Errors.clear();
    w.form.OnAir->ManualDisconnect = stoppedByHandBefore;
    w.form.BitStartClick();
    // Waits up to 15000 ms for the refusal to reach the dialogs and for the start to give up.
    ASSERT_TRUE(PumpUntil([&] { return !w.dialogs->Errors.isEmpty() && !w.form.OnAir->Active(); }, 15000));
    // Pumps a little longer, so any later status update would already have replaced the text.
    PumpFor(50);
    const QString status = w.form.LabelStatus->text();
    EXPECT_TRUE(status.contains(QStringLiteral("パスワードを受け付けませんでした")) &&
                status.contains(QStringLiteral("401")))
        << status.toStdString();
  }
}

// An error dialog about the end of a broadcast closes once the automatic
// reconnect is on air again.
TEST(StatusTimers, AReconnectOnAirClosesTheErrorDialog) {
  RawListener server;
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start());
  Window w;
  w.Server(QStringLiteral("127.0.0.1"), server.Port(), 0, QStringLiteral("/live"));
  w.form.FormAdvance->GroupMeta->ButtonSendMetaAuto->setChecked(false);  // no title connection
  w.schedule.CheckReconnect->setChecked(true);
  // A one-second countdown. The loop below allows up to three ticks and stops as soon as counting
  // ends, when the reconnect begins.
  w.schedule.SpinReconnect->setValue(1);
  // The error dialog is open before the loss, as it would be after the server closed the link.
  w.form.ErrorDialog->ShowError(
      TSocketErrorText::Prefixed(TSocketErrorText::ClosedByServer("127.0.0.1", 8000)));
  w.form.OnAir->ManualDisconnect = false;
  w.form.OnAir->FinalBroadcast();  // as a lost server ends it
  ASSERT_TRUE(w.timers.ReconnectCounting());
  EXPECT_TRUE(w.form.ErrorDialog->isVisible());
  for (int s = 0; s < 3 && w.timers.ReconnectCounting(); ++s) w.timers.ReconnectTick();
  ASSERT_TRUE(PumpUntil([&] { return w.form.OnAir->Connected(); }))
      << w.dialogs->Errors.join("; ").toStdString();
  EXPECT_FALSE(w.form.ErrorDialog->isVisible());
  // Stops by hand, so the next start is a manual one and not a reconnect.
  w.form.BitFinalClick();
  // A start by hand is no reconnect: an error shown then stays for the DJ to read.
  w.form.ErrorDialog->ShowError(QStringLiteral("前の放送のエラー"));
  // Waits until the encoder has finished stopping before starting again.
  ASSERT_TRUE(PumpUntil([&] { return !w.form.Encoder->Stopping(); }));
  w.form.BitStartClick();
  ASSERT_TRUE(PumpUntil([&] { return w.form.OnAir->Connected(); })) << w.dialogs->Errors.join("; ").toStdString();
  EXPECT_TRUE(w.form.ErrorDialog->isVisible());
  w.form.BitFinalClick();
  // The dialog is still visible after this test, so it is hidden by hand before the form goes.
  w.form.ErrorDialog->hide();
}

// Offline, listeners' address is the local relay's, not the configured server's.
TEST(StatusTimers, OfflineTheListeningAddressIsTheLocalRelays) {
  Window w;
  w.Server(QStringLiteral("example.net"), 8000, 0, QStringLiteral("/live"));
  w.form.FormGeneral->SpeedOfflineMode->setChecked(true);
  w.timers.Timer6Timer();
  EXPECT_EQ(w.form.EditCast->text(), QStringLiteral("http://127.0.0.1:28998/"));
  // On air, the port the relay really has.
  w.form.Core.OfflineSourcePort = 0;
  w.form.Core.OfflinePlayPort = 0;
  w.form.FormAdvance->GroupMeta->ButtonSendMetaAuto->setChecked(false);
  w.schedule.CheckReconnect->setChecked(false);
  ASSERT_TRUE(StartAndWait(*w.form.OnAir)) << w.dialogs->Errors.join("; ").toStdString();
  w.timers.Timer6Timer();
  const QString shown = w.form.EditCast->text();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("http://127.0.0.1:"))) << shown.toStdString();
  EXPECT_NE(shown, QStringLiteral("http://127.0.0.1:0/"));
  EXPECT_FALSE(shown.contains(QStringLiteral("example.net")));
  w.form.BitFinalClick();
  w.form.FormGeneral->SpeedOfflineMode->setChecked(false);
  w.timers.Timer6Timer();
  // Leaving offline mode brings back the configured server's address, with port 8000 and the mount
  // plus .m3u.
  EXPECT_EQ(w.form.EditCast->text(), QStringLiteral("http://example.net:8000/live.m3u"));
}
