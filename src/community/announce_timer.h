#pragma once
// The countdown from a broadcast start (or the programme's listing) to the
// announcement: armed with a number of seconds, it counts one down per tick
// and, when the count has run out, announces once if the broadcast is still
// connected, then shows the outcome in a tray balloon. Main thread only.

#include <QObject>
#include <QTimer>
#include <functional>

#include "community/announce_sender.h"

class TAnnounceTimer : public QObject {
  Q_OBJECT
 public:
  explicit TAnnounceTimer(QObject* parent = nullptr);

  // (Re)starts the countdown: the announcement goes out on tick max(1, seconds).
  void Arm(int seconds);
  void Cancel();
  bool Armed() const { return FArmed; }
  // The seconds left (the timer's tag).
  int Remaining() const { return FTag; }
  // One tick (the timer calls it every IntervalMs; tests may call it directly).
  // Does nothing unless armed.
  void Tick();
  void SetIntervalMs(int ms) { FTimer.setInterval(ms); }
  TAnnounceSender& Sender() { return FSender; }

  // Asked when the count runs out: still on air?
  std::function<bool()> IsConnected;
  // The announcement's text (the filled template) and where it goes.
  std::function<QString()> BuildBody;
  std::function<TAnnounceTargets()> Targets;
  // Asked with the text before posting when set ("投稿前に確認する"); false
  // posts nothing.
  std::function<bool(const QString& text)> ConfirmPost;
  // Tray balloon: title, body (information icon, 10 s).
  std::function<void(const QString& title, const QString& body)> ShowBalloon;

 signals:
  // The count ran out and the announcement was sent (not when off air).
  void Announced(const QString& text);

 private:
  QTimer FTimer;
  TAnnounceSender FSender;
  int FTag = 0;
  bool FArmed = false;
};
