#include "app/status_timers.h"

#include <QTimer>

#include "app/app_error.h"
#include "app/listen_address.h"
#include "app/on_air_control.h"
#include "app/source_connection.h"
#include "net/socket_error_text.h"
#include "net/title_service.h"

namespace {
QTimer* MakeTimer(QObject* parent, int ms, void (TStatusTimers::*tick)(), TStatusTimers* owner) {
  auto* t = new QTimer(parent);
  t->setInterval(ms);
  QObject::connect(t, &QTimer::timeout, owner, tick);
  return t;
}
}  // namespace

TStatusTimers::TStatusTimers(TOnAirControl* onAir, TTitleService* titles, const TAppClock* clock, QObject* parent)
    : QObject(parent), FOnAir(onAir), FTitles(titles), FClock(clock ? clock : &FSystemClock) {
  Timer2 = MakeTimer(this, 1000, &TStatusTimers::Timer2Timer, this);
  Timer3 = MakeTimer(this, 1000, &TStatusTimers::Timer3Timer, this);
  Timer5 = MakeTimer(this, 1000, &TStatusTimers::Timer5Timer, this);
  Timer6 = MakeTimer(this, 1000, &TStatusTimers::Timer6Timer, this);
  Timer8 = MakeTimer(this, 3000, &TStatusTimers::Timer8Timer, this);
  ReconnectTimer = MakeTimer(this, 1000, &TStatusTimers::ReconnectTick, this);
  Timer2->start();
  Timer5->start();

  // Any start ends a countdown (by hand, by schedule; the countdown's own
  // start comes after it has ended), so it can never start a second time.
  connect(onAir, &TOnAirControl::StartRequested, this, &TStatusTimers::CancelReconnect);
  connect(onAir, &TOnAirControl::BroadcastStarted, this, &TStatusTimers::OnStarted);
  connect(onAir, &TOnAirControl::BroadcastStopping, this, &TStatusTimers::OnStopping);
  connect(onAir, &TOnAirControl::BroadcastStopped, this, &TStatusTimers::OnStopped);
  connect(onAir->Connection(), &TSourceConnection::Lost, this, &TStatusTimers::OnLost);
  // Back after failing alone (other servers carried the broadcast): watched afresh.
  connect(onAir, &TOnAirControl::PrimaryReopened, this, [this] {
    FStall.Begin(FClock->TickMs(), static_cast<uint32_t>(FOnAir->StreamKbps() * 1000 / 8));
  });
}

TStatusTimers::~TStatusTimers() = default;

void TStatusTimers::SetStatusText(const QString& text) {
  FStatusText = text;
  emit StatusTextChanged(text);
}

void TStatusTimers::StartDelayedTimers() {
  if (FTitles) FTitles->StartTicking();
  Timer6->start();
  Timer8->start();
}

void TStatusTimers::StopAll() {
  for (QTimer* t : {Timer2, Timer3, Timer5, Timer6, Timer8}) t->stop();
  if (FTitles) FTitles->StopTicking();
  CancelReconnect();
}

void TStatusTimers::Timer2Timer() {
  if (MeterQueueLength) emit MeterQueueChanged(MeterQueueLength());
}

void TStatusTimers::Timer3Timer() {
  TSourceConnection* connection = FOnAir->Connection();
  Meter.AddSent(connection->TakeSendSize());
  const TThroughputMeter::TTick tick = Meter.Tick(FClock->TickMs());
  FStatusText = StatusNote.isEmpty() ? tick.statusText : tick.statusText + QStringLiteral("  ") + StatusNote;
  emit ThroughputShown(tick);
  emit StatusTextChanged(FStatusText);
  FOnAir->TransferTaken = static_cast<int32_t>(Meter.TransferTaken);

  if (connection->Connected() &&
      FStall.Stalled(connection->SendProgress(), FClock->TickMs())) {
    // Ends the broadcast like a write error, so the reconnect follows.
    FOnAir->ConnectionFailed(TSendStallWatch::Message());
  }
}

void TStatusTimers::Timer5Timer() {
  if (!ScheduleSource) return;
  const TBroadcastSchedule::TDue due = TBroadcastSchedule::Check(ScheduleSource(), FClock->Now());
  // A start due while on air is shown like a second press of the start
  // button; the running broadcast goes on.
  if (due.start) RunStart();
  if (due.end) {
    // The programme is over: a countdown waiting to reconnect ends with it.
    CancelReconnect();
    FOnAir->ManualDisconnect = true;
    try {
      FOnAir->FinalBroadcast();
    } catch (...) {
      FOnAir->HandleError(std::current_exception());
    }
  }
}

void TStatusTimers::Timer6Timer() {
  if (!ProgramSource) return;
  const TProgramInfo p = ProgramSource();
  // Offline, listeners are the DJ alone: the address is the local relay's.
  if (p.OfflineMode && OfflineListenAddress)
    emit ListenAddressChanged(OfflineListenAddress());
  else
    emit ListenAddressChanged(TListenAddress::Format(p.Type, p.Server, p.Port, p.Mount));
}

void TStatusTimers::Timer8Timer() {
  // The taskbar overlay and progress exist only on one desktop this program
  // does not run on; the set-up runs once and finds nothing to do.
  Timer8->stop();
}

void TStatusTimers::RunStart() {
  try {
    FOnAir->StartBroadcast();
  } catch (...) {
    FOnAir->HandleError(std::current_exception());
  }
}

void TStatusTimers::BeginReconnect(int seconds) {
  FCountdown.Begin(seconds);
  ShowEnded(seconds);
  emit ReconnectBegun(seconds);
  ReconnectTimer->start();
}

void TStatusTimers::ReconnectTick() {
  const TReconnectCountdown::TStep step = FCountdown.Tick();
  if (step.action == TReconnectCountdown::TAction::Show) {
    ShowEnded(step.count);
    emit ReconnectCountShown(step.count);
    return;
  }
  ReconnectTimer->stop();
  if (step.action != TReconnectCountdown::TAction::Start) return;
  emit ReconnectEnded();
  // A start that fails again comes back here through the stop with a new
  // countdown, so the loop ends only with success or a cancel.
  SetStatusText(QStringLiteral("再接続しています..."));
  FReconnecting = true;
  RunStart();
}

void TStatusTimers::CancelReconnect() {
  ReconnectTimer->stop();
  if (!FCountdown.Running()) return;
  FCountdown.Cancel();
  emit ReconnectEnded();
}

void TStatusTimers::OnStarted() {
  FEndReason.clear();
  if (FReconnecting) {
    FReconnecting = false;
    emit Reconnected();
  }
  FStall.Begin(FClock->TickMs(), static_cast<uint32_t>(FOnAir->StreamKbps() * 1000 / 8));
  Timer3->start();
  if (FTitles && FTitles->AutoSend()) FTitles->SendMeta();
}

void TStatusTimers::OnLost(const QString& why) { FEndReason = why; }

void TStatusTimers::OnStopping(bool manual) {
  FLastManual = manual;
  // A socket error has put its text into the status line before the stop
  // runs; the status texts of this class are not reasons.
  const QString shown = FStatusText;
  const bool reasonShown = shown != QLatin1String("Status") && !shown.startsWith(QLatin1String("Total of")) &&
                           !shown.startsWith(QStringLiteral("切断されました")) &&
                           !shown.startsWith(QStringLiteral("再接続しています"));
  // A start refused after an earlier stop by hand is "manual" too (nothing
  // reconnects), but its reason (a wrong password) must stay readable.
  if (reasonShown)
    FEndReason = shown;
  else if (manual)
    FEndReason.clear();
  const TReconnectSettings reconnect = ReconnectSource ? ReconnectSource() : TReconnectSettings{};
  // An end the user asked for (stop button, scheduled end) also ends a
  // countdown left from an earlier unintended end.
  if (manual) CancelReconnect();
  else if (reconnect.enabled) BeginReconnect(reconnect.seconds);
  Timer3->stop();
  if (FTitles) FTitles->TerminateUpdate();
}

void TStatusTimers::OnStopped() {
  FReconnecting = false;
  if (!FLastManual) ShowEnded(FCountdown.Running() ? FCountdown.Count() : -1);
  else if (!FEndReason.isEmpty())
    SetStatusText(FEndReason);
}

void TStatusTimers::ShowEnded(int secondsToReconnect) {
  QString text = QStringLiteral("切断されました");
  if (!FEndReason.isEmpty()) text += QStringLiteral(" (%1)").arg(FEndReason);
  if (secondsToReconnect >= 0) text += QStringLiteral(" - あと %1 秒で再接続").arg(secondsToReconnect);
  SetStatusText(text);
}
