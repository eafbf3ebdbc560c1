#pragma once
// Sends one announcement to every target that is on, at the same moment, and
// reports once both have answered or the wait (3000 ms) has passed. A target
// without an answer by then counts as status 0; its request is cancelled and
// its client released, so a late answer touches nothing. Main thread only;
// nothing waits: the result arrives by the Finished signal.

#include <QObject>
#include <QTimer>
#include <memory>

#include "community/announce_targets.h"

class TFediversePoster;
class TwitterCli;

class TAnnounceSender : public QObject {
  Q_OBJECT
 public:
  explicit TAnnounceSender(QObject* parent = nullptr);
  ~TAnnounceSender() override;

  // False (and nothing sent) when no target is on. An announcement still
  // running is cut short first and reported as it stands.
  bool Send(const TAnnounceTargets& targets, const QString& text);
  bool Busy() const { return FBusy; }

  int WaitMs = 3000;

 signals:
  void Finished(const TAnnounceResult& result, const QString& text);

 private:
  void CheckDone();
  void Complete();

  QTimer FWait;
  std::unique_ptr<TwitterCli> FTwitter;
  std::unique_ptr<TFediversePoster> FFediverse;
  TAnnounceResult FResult;
  QString FText;
  bool FBusy = false;
  bool FTwitterDone = false, FFediverseDone = false;
};
