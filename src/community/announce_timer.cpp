/*
 * Runs the countdown to one announcement. Arm sets the count and starts the repeating timer, and
 * each Tick takes one off. The tick that reaches zero disarms, checks the callbacks and hands the
 * text to the sender, whose Finished signal feeds the tray balloon.
 */
#include "community/announce_timer.h"

TAnnounceTimer::TAnnounceTimer(QObject* parent) : QObject(parent) {
  FTimer.setInterval(1000);
  connect(&FTimer, &QTimer::timeout, this, &TAnnounceTimer::Tick);
  connect(&FSender, &TAnnounceSender::Finished, this, [this](const TAnnounceResult& result, const QString& text) {
    if (ShowBalloon) ShowBalloon(result.BalloonTitle(), result.BalloonBody(text));
  });
}

void TAnnounceTimer::Arm(int seconds) {
  FTag = seconds;
  FArmed = true;
  FTimer.start();
}

void TAnnounceTimer::Cancel() {
  FArmed = false;
  FTimer.stop();
}

void TAnnounceTimer::Tick() {
  // A tick already queued when the count ran out, or after a Cancel, does nothing.
  if (!FArmed) return;
  --FTag;
  // The test comes after the decrement, so Arm(0) or a negative count still fires on the first
  // tick.
  if (FTag > 0) return;
  Cancel();
  if (!IsConnected || !IsConnected()) return;
  const QString text = BuildBody ? BuildBody() : QString();
  if (ConfirmPost && !ConfirmPost(text)) return;
  if (Targets && FSender.Send(Targets(), text)) emit Announced(text);
}
