/*
 * Follows the on-air control's and status timers' signals to track one phase with an optional
 * reason. Enter is the single transition point and emits Changed only when the phase or reason
 * differs. Countdown ticks update FCountdown and emit Changed without a transition. Reasons come
 * from the timers' end reason or status text.
 */
#include "app/station_state.h"

#include "app/on_air_control.h"
#include "app/status_timers.h"

TStationState::TStationState(TOnAirControl* onAir, TStatusTimers* timers, QObject* parent)
    : QObject(parent), FOnAir(onAir), FTimers(timers) {
  connect(onAir, &TOnAirControl::StartRequested, this, [this] { Enter(TPhase::Connecting); });
  connect(onAir, &TOnAirControl::BroadcastStarted, this, [this] {
    FOnAirSince.start();
    Enter(TPhase::OnAir);
  });
  connect(onAir, &TOnAirControl::StartFinished, this, [this](bool onAir) {
    // Only a start that fails while still connecting becomes Failed. A failed start after a later
    // change leaves the phase alone.
    if (!onAir && FPhase == TPhase::Connecting) Enter(TPhase::Failed, LostReason());
  });
  connect(onAir, &TOnAirControl::BroadcastStopping, this, &TStationState::OnStopping);
  connect(onAir, &TOnAirControl::BroadcastStopped, this, [this] {
    // A stop that OnStopping already turned into Reconnecting or Failed keeps that phase here.
    if (FPhase == TPhase::OnAir || FPhase == TPhase::Connecting) Enter(TPhase::OffAir);
  });
  // The countdown's signals come from inside the stop as well: the timers
  // were made first, so they have already decided when OnStopping runs.
  connect(timers, &TStatusTimers::ReconnectBegun, this, [this](int seconds) {
    FCountdown = seconds;
    Enter(TPhase::Reconnecting, LostReason());
  });
  // Only the seconds differ on a tick, so Changed is emitted directly; Enter would see an equal
  // phase and reason and stay silent.
  connect(timers, &TStatusTimers::ReconnectCountShown, this, [this](int seconds) {
    FCountdown = seconds;
    emit Changed();
  });
  connect(timers, &TStatusTimers::ReconnectEnded, this, [this] {
    // Run out: a start follows at once. Cancelled: the station is off air.
    if (FPhase == TPhase::Reconnecting) Enter(TPhase::OffAir, FReason);
  });
}

QString TStationState::NameOf(TPhase phase) {
  switch (phase) {
    case TPhase::OffAir:
      return QStringLiteral("off-air");
    case TPhase::Connecting:
      return QStringLiteral("connecting");
    case TPhase::OnAir:
      return QStringLiteral("on-air");
    case TPhase::Reconnecting:
      return QStringLiteral("reconnecting");
    case TPhase::Failed:
      return QStringLiteral("failed");
  }
  // An enum value outside the listed ones gives an empty name.
  return QString();
}

QString TStationState::PhaseName() const { return NameOf(FPhase); }

qint64 TStationState::OnAirSeconds() const {
  // Whole seconds, rounded down: 90500 ms gives 90.
  return FPhase == TPhase::OnAir && FOnAirSince.isValid() ? FOnAirSince.elapsed() / 1000 : 0;
}

// A manual stop goes off air with no reason. Otherwise the station reconnects if the timers are
// counting down, and fails if they are not.
void TStationState::OnStopping(bool manual) {
  if (manual)
    Enter(TPhase::OffAir);
  else if (FTimers->ReconnectCounting())
    Enter(TPhase::Reconnecting, LostReason());
  else
    Enter(TPhase::Failed, LostReason());
}

// The timers' end reason comes first. The status text is used next, unless it is the literal
// "Status", which counts as no reason.
QString TStationState::LostReason() const {
  const QString why = FTimers->EndReason();
  if (!why.isEmpty()) return why;
  const QString shown = FTimers->StatusText();
  return shown == QLatin1String("Status") ? QString() : shown;
}

void TStationState::Enter(TPhase phase, const QString& reason) {
  // A repeated transition, such as a second BroadcastStopped, emits nothing.
  if (phase == FPhase && reason == FReason) return;
  FPhase = phase;
  FReason = reason;
  // The timer is reset on leaving OnAir so OnAirSeconds reads 0. Only BroadcastStarted restarts
  // it, just before entering OnAir.
  if (phase != TPhase::OnAir) FOnAirSince.invalidate();
  emit Changed();
}
