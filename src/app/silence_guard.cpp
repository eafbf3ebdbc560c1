/*
 * Polls the silence watch on a timer and acts on its events through the hooks. Each tick reloads
 * the settings into the watch, takes the peak and reads the on-air state. A lasting silence on air
 * shows the warning, sets the silent state, emits the signals and runs the stops the settings ask
 * for. When sound returns, the silent state ends and a broadcast may start if the program is idle.
 */
#include "app/silence_guard.h"

#include <QTimer>
#include <exception>

TSilenceGuard::TSilenceGuard(THooks hooks, const TAppClock* clock, QObject* parent)
    : QObject(parent), FHooks(std::move(hooks)), FWatch(clock), FTimer(new QTimer(this)) {
  FTimer->setInterval(kTickMs);
  connect(FTimer, &QTimer::timeout, this, &TSilenceGuard::Tick);
}

void TSilenceGuard::Start() { FTimer->start(); }

void TSilenceGuard::BroadcastStarted() {
  FWatch.Restart();
  EndSilence();
}

void TSilenceGuard::EndSilence() {
  if (!FWarning.isEmpty()) {
    FWarning.clear();
    if (FHooks.ShowWarning) FHooks.ShowWarning(QString());
  }
  if (!FSilent) return;
  FSilent = false;
  emit SilentChanged(false);
}

void TSilenceGuard::Tick() {
  // A missing hook acts as defaults: settings, a peak of 0 and not on air.
  const TSilenceSettings s = FHooks.Settings ? FHooks.Settings() : TSilenceSettings{};
  // The threshold and time are set again on every tick, so a settings change takes effect without
  // a restart.
  FWatch.SetThreshold(s.ThresholdDb, s.Seconds);
  const int peak = FHooks.TakePeak ? FHooks.TakePeak() : 0;
  const bool onAir = FHooks.OnAir && FHooks.OnAir();
  switch (FWatch.Feed(TSilenceWatch::PeakDb(peak))) {
    case TSilenceWatch::TEvent::SilenceLasted:
      // Off air nobody hears dead air: nothing to warn about or to stop.
      if (!onAir) break;
      if (s.Warn && FHooks.ShowWarning) {
        FWarning = QStringLiteral("無音が %1 秒続いています（%2 dBFS 未満）")
                       .arg(s.Seconds)
                       .arg(QString::number(s.ThresholdDb, 'f', 0));
        FHooks.ShowWarning(FWarning);
      }
      FSilent = true;
      emit SilentChanged(true);
      emit SilenceDetected(s.Seconds);
      if (s.StopRecording && FHooks.StopRecording) FHooks.StopRecording();
      if (s.StopBroadcast && FHooks.StopBroadcast) FHooks.StopBroadcast();
      break;
    case TSilenceWatch::TEvent::SoundReturned:
      EndSilence();
      // The broadcast starts only when idle, so sound during a start or a countdown does not start
      // a second one.
      if (s.StartOnSound && FHooks.Idle && FHooks.Idle() && FHooks.StartBroadcast) FHooks.StartBroadcast();
      emit SoundReturned();
      break;
    case TSilenceWatch::TEvent::None:
      break;
  }
}
