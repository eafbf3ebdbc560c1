/*
 * Runs the main window's periodic status work on five timers it owns and follows the on-air
 * control's signals. A start resets the end reason and stall watch and runs Timer3, which feeds
 * the throughput meter and checks for a stalled send. An unasked stop keeps any error text shown
 * as the reason and may begin the reconnect countdown, whose callbacks rewrite LabelStatus or
 * start again. The Advance page's groups arrive later and may stay null.
 */
#include "app/ui/status_timers.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTimer>

#include "app/app_error.h"
#include "app/broadcast_schedule.h"
#include "app/listen_address.h"
#include "app/on_air_control.h"
#include "app/source_connection.h"
#include "app/ui/dialog_reconnect.h"
#include "app/ui/form1.h"
#include "ui/meta_data_group.h"
#include "ui/schedule_group.h"

namespace {
// Each timer is created stopped; the caller decides when it starts.
QTimer* MakeTimer(QObject* parent, int ms, void (TStatusTimers::*tick)(), TStatusTimers* owner) {
  auto* t = new QTimer(parent);
  t->setInterval(ms);
  QObject::connect(t, &QTimer::timeout, owner, tick);
  return t;
}
}  // namespace

// A null clock falls back to the built-in system clock, so FClock is never null.
TStatusTimers::TStatusTimers(TForm1* form, const TAppClock* clock)
    : QObject(form), FForm(form), FClock(clock ? clock : &FSystemClock) {
  Timer2 = MakeTimer(this, 1000, &TStatusTimers::Timer2Timer, this);
  Timer3 = MakeTimer(this, 1000, &TStatusTimers::Timer3Timer, this);
  Timer5 = MakeTimer(this, 1000, &TStatusTimers::Timer5Timer, this);
  Timer6 = MakeTimer(this, 1000, &TStatusTimers::Timer6Timer, this);
  Timer8 = MakeTimer(this, 3000, &TStatusTimers::Timer8Timer, this);
  DialogReconnect = new TDialogReconnect(form);
  // A restart from the countdown writes the reconnecting text first; RunStart routes a failed
  // start to HandleError.
  DialogReconnect->StartBroadcast = [this] {
    FForm->LabelStatus->setText(QStringLiteral("再接続しています..."));
    RunStart();
  };
  DialogReconnect->CountShown = [this](int left) { ShowEnded(left); };
  // Timer6 and Timer8 wait for StartDelayedTimers, and Timer3 waits for a broadcast start.
  Timer2->start();
  Timer5->start();

  TOnAirControl* onAir = form->OnAir;
  connect(onAir, &TOnAirControl::BroadcastStarted, this, &TStatusTimers::OnStarted);
  connect(onAir, &TOnAirControl::BroadcastStopping, this, &TStatusTimers::OnStopping);
  connect(onAir, &TOnAirControl::BroadcastStopped, this, &TStatusTimers::OnStopped);
  connect(onAir->Connection(), &TSourceConnection::Lost, this, &TStatusTimers::OnLost);
}

TStatusTimers::~TStatusTimers() = default;

void TStatusTimers::SetAdvanceGroups(TScheduleGroup* schedule, TMetaDataGroup* meta) {
  FSchedule = schedule;
  FMeta = meta;
  if (!FMeta) return;
  // Reads the program settings afresh at each call.
  FMeta->ReadConnection = [this] {
    const TProgramSnapshot p = FForm->ReadProgram();
    TMetaUpdateSnapshot s;
    s.connected = FForm->OnAir->Connected();
    s.offline = p.OfflineMode;
    s.server = p.Server;
    s.port = p.Port;
    s.password = p.Password;
    s.serverType = p.Type;
    s.mount = p.Mount;
    // utf-8 is matched in any case, and a mount ending in .ogg, in any case, counts as an Ogg
    // stream.
    s.utf8 = p.Charset.toLower() == QLatin1String("utf-8");
    s.oggStream = p.Mount.endsWith(QLatin1String(".ogg"), Qt::CaseInsensitive);
    return s;
  };
}

void TStatusTimers::StartDelayedTimers() {
  if (FMeta) FMeta->Timer1->start();  // the title refresh tick
  Timer6->start();
  Timer8->start();
}

void TStatusTimers::StopAll() {
  for (QTimer* t : {Timer2, Timer3, Timer5, Timer6, Timer8}) t->stop();
  if (FMeta) FMeta->Timer1->stop();
  if (DialogReconnect->Counting()) DialogReconnect->reject();
}

void TStatusTimers::Timer2Timer() {
  // Reports the meter queue length each second, only when the Stream page gave a monitor.
  if (FQueueMonitor) FQueueMonitor(static_cast<int>(FForm->SinkState.MeterQueue.size()));
}

void TStatusTimers::Timer3Timer() {
  TSourceConnection* connection = FForm->OnAir->Connection();
  // Moving the bytes into the meter and zeroing the counter makes each tick count them once.
  Meter.AddSent(connection->SendSize);
  connection->SendSize = 0;
  const TThroughputMeter::TTick tick = Meter.Tick(FClock->TickMs());
  FForm->ProgressBar1->setValue(tick.progress1);
  FForm->ProgressBar2->setValue(tick.progress2);
  FForm->LabelSpeed->setText(tick.speedText);
  FForm->LabelStatus->setText(tick.statusText);
  FForm->OnAir->TransferTaken = static_cast<int32_t>(Meter.TransferTaken);

  // The stall watch is asked only while connected.
  if (connection->Connected() &&
      FStall.Stalled(connection->WrittenTotal(), connection->PendingBytes(), FClock->TickMs())) {
    // Ends the broadcast like a write error, so the reconnect follows.
    FForm->OnAir->HandleError(std::make_exception_ptr(
        ESocketError(QStringLiteral("Socket Error: サーバーが 10 秒間データを受け取りませんでした。"))));
  }
}

void TStatusTimers::Timer5Timer() {
  if (!FSchedule) return;
  TScheduleSettings s;
  s.autoStart = FSchedule->CheckAutoStart->isChecked();
  s.startDate = FSchedule->AutoStartDatePicker->date();
  s.startTime = FSchedule->AutoStartTimePicker->time();
  s.autoEnd = FSchedule->CheckAutoEnd->isChecked();
  s.endDate = FSchedule->AutoEndDatePicker->date();
  s.endTime = FSchedule->AutoEndTimePicker->time();
  const TBroadcastSchedule::TDue due = TBroadcastSchedule::Check(s, FClock->Now());
  // A start due while on air is shown like a second press of the start
  // button; the running broadcast goes on.
  if (due.start) RunStart();
  if (due.end) {
    // A scheduled end is flagged as a manual disconnect before the final broadcast; a throw goes
    // to HandleError like a failed start.
    FForm->OnAir->ManualDisconnect = true;
    try {
      FForm->OnAir->FinalBroadcast();
    } catch (...) {
      FForm->OnAir->HandleError(std::current_exception());
    }
  }
}

void TStatusTimers::Timer6Timer() {
  const TProgramSnapshot p = FForm->ReadProgram();
  FForm->EditCast->setText(TListenAddress::Format(p.Type, p.Server, p.Port, p.Mount));
}

void TStatusTimers::Timer8Timer() {
  // The taskbar overlay and progress exist only on one desktop this program
  // does not run on; the set-up runs once and finds nothing to do.
  Timer8->stop();
}

void TStatusTimers::RunStart() {
  try {
    FForm->OnAir->StartBroadcast();
  } catch (...) {
    FForm->OnAir->HandleError(std::current_exception());
  }
}

void TStatusTimers::OnStarted() {
  // Starts the stall watch at this tick and the throughput timer; automatic metadata, when
  // checked, is sent at once.
  FEndReason.clear();
  FStall.Begin(FClock->TickMs());
  Timer3->start();
  if (FMeta && FMeta->ButtonSendMetaAuto->isChecked()) FMeta->SendMeta();
}

void TStatusTimers::OnLost(const QString& why) { FEndReason = why; }

void TStatusTimers::OnStopping(bool manual) {
  FLastManual = manual;
  // A socket error has put its text into the status line before the stop
  // runs; the status texts of this class are not reasons.
  const QString shown = FForm->LabelStatus->text();
  // Only an unasked stop takes the shown text as the reason, skipping this class's own texts:
  // Status, a line starting Total of, and the ended and reconnecting texts.
  if (!manual && shown != QLatin1String("Status") && !shown.startsWith(QLatin1String("Total of")) &&
      !shown.startsWith(QStringLiteral("切断されました")) && !shown.startsWith(QStringLiteral("再接続しています")))
    FEndReason = shown;
  // The countdown starts from SpinReconnect's seconds, only after an unasked stop with reconnect
  // checked.
  if (!manual && FSchedule && FSchedule->CheckReconnect->isChecked())
    DialogReconnect->Begin(FSchedule->SpinReconnect->value());
  Timer3->stop();
  if (FMeta) FMeta->TerminateUpdate();
}

void TStatusTimers::OnStopped() {
  // A manual stop leaves the status line alone; otherwise -1 leaves out the countdown part.
  if (!FLastManual) ShowEnded(DialogReconnect->Counting() ? DialogReconnect->FCount() : -1);
}

// Example: reason timeout with 7 seconds gives 切断されました (timeout) - あと 7 秒で再接続.
void TStatusTimers::ShowEnded(int secondsToReconnect) {
  QString text = QStringLiteral("切断されました");
  if (!FEndReason.isEmpty()) text += QStringLiteral(" (%1)").arg(FEndReason);
  if (secondsToReconnect >= 0) text += QStringLiteral(" - あと %1 秒で再接続").arg(secondsToReconnect);
  FForm->LabelStatus->setText(text);
}
