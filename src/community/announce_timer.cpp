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
  FTimer.start();
}

void TAnnounceTimer::Cancel() { FTimer.stop(); }

void TAnnounceTimer::Tick() {
  --FTag;
  if (FTag > 0) return;
  FTimer.stop();
  if (!IsConnected || !IsConnected()) return;
  const QString text = BuildBody ? BuildBody() : QString();
  if (Targets && FSender.Send(Targets(), text)) emit Announced(text);
}
