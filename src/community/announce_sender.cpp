/*
 * Posts one text to Twitter and to a Fediverse server at the same time, for whichever of them is
 * enabled. Finished is emitted once every enabled target has answered, or when the single-shot
 * timer fires. A target that is off starts out marked done, so CheckDone waits only for the
 * enabled ones. Complete is guarded by FBusy, so the timer, an answer or a new Send report each
 * announcement only once.
 */
#include "community/announce_sender.h"

#include "community/fediverse_poster.h"
#include "community/twitter_cli.h"

TAnnounceSender::TAnnounceSender(QObject* parent) : QObject(parent) {
  FWait.setSingleShot(true);
  connect(&FWait, &QTimer::timeout, this, &TAnnounceSender::Complete);
}

TAnnounceSender::~TAnnounceSender() = default;

bool TAnnounceSender::Send(const TAnnounceTargets& targets, const QString& text) {
  // A previous announcement still waiting is finished and reported before the new one starts.
  if (FBusy) Complete();
  if (!targets.Any()) return false;
  FResult = TAnnounceResult{};
  FText = text;
  FBusy = true;
  FTwitterDone = !targets.TwitterOn();
  FFediverseDone = !targets.FediverseReady();
  // The timer is started before either request is made, so the wait also covers a request that
  // answers at once.
  FWait.start(WaitMs);
  if (targets.TwitterOn()) {
    FResult.TwitterSent = true;
    FTwitter = std::make_unique<TwitterCli>(targets.Twitter);
    FTwitter->SetStoredLogin(targets.TwAccessToken, targets.TwAccessTokenSecret);
    FTwitter->LastHttpStatus = 0;
    connect(FTwitter.get(), &TwitterCli::ReqDone, this, [this] {
      FResult.TwitterStatus = FTwitter->LastHttpStatus;
      FTwitterDone = true;
      CheckDone();
    });
    FTwitter->SendTwit(text);
  }
  if (targets.FediverseReady()) {
    FResult.FediverseSent = true;
    FFediverse = std::make_unique<TFediversePoster>();
    connect(FFediverse.get(), &TFediversePoster::Done, this, [this](int status, const QString& error) {
      FResult.FediverseStatus = status;
      FResult.FediverseError = error;
      FFediverseDone = true;
      CheckDone();
    });
    FFediverse->Post(targets.FediverseServer, targets.FediverseToken, text);
  }
  return true;
}

void TAnnounceSender::CheckDone() {
  if (FTwitterDone && FFediverseDone) Complete();
}

void TAnnounceSender::Complete() {
  if (!FBusy) return;
  FBusy = false;
  FWait.stop();
  // Only the Fediverse side gets an error text when it never answered; a silent Twitter request
  // simply keeps status 0.
  if (!FFediverseDone) FResult.FediverseError = QStringLiteral("Fediverseのサーバーから応答がありませんでした。");
  // Cut off from us and released later: this may run inside one of their own
  // signals, and a late answer must find nothing to report to.
  if (FTwitter) {
    FTwitter->disconnect(this);
    FTwitter->Abort();
    // Ownership is released to deleteLater, so the client is destroyed after control returns to
    // the event loop, not inside its own signal.
    FTwitter.release()->deleteLater();
  }
  if (FFediverse) {
    FFediverse->disconnect(this);
    FFediverse->Abort();
    FFediverse.release()->deleteLater();
  }
  emit Finished(FResult, FText);
}
