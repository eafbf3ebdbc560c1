/*
 * Once a second while ticking, asks the composer for the title of the chosen source; when it
 * differs from the held title, the title is stored, announced and, with automatic sending on,
 * sent. The composer reaches the internal player, the MPRIS watcher, the window finder and the
 * custom source through lambdas. Sending takes a connection snapshot from ReadConnection, flattens
 * the title to one line and hands it to the updater, whose HTTP answers come back on this object's
 * thread so that a refusal is reported once.
 */
#include "net/title_service.h"

#include <QDBusConnection>
#include <QTimer>

#include "net/custom_meta_source.h"
#include "net/meta_updater.h"
#include "net/mpris_watcher.h"
#include "net/one_line_title.h"
#include "net/x11_window_finder.h"

TTitleService::TTitleService(QObject* parent)
    : QObject(parent),
      FUpdater(std::make_unique<TMetaUpdater>()),
      FWindows(std::make_unique<TX11WindowFinder>()),
      FMpris(new TMprisWatcher(QDBusConnection::sessionBus(), this)),
      FCustom(new TCustomMetaSource(this)) {
  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TTitleService::Tick);

  // The member is read at each call, so InternalPlayerTags may be assigned or left unset after
  // construction.
  FComposer.InternalPlayerTags = [this]() -> std::optional<TArtistTitle> {
    return InternalPlayerTags ? InternalPlayerTags() : std::nullopt;
  };
  FComposer.WMPName = [this] { return FMpris->WMPName(); };
  FComposer.WMPArtist = [this] { return FMpris->WMPArtist(); };
  FComposer.WindowCaption = [this](const QString& cls) { return FWindows->CaptionOf(cls); };
  FComposer.Custom = FCustom;
  FComposer.CustomDialogShowing = [this] { return CustomDialogShowing && CustomDialogShowing(); };
  connect(FCustom, &TCustomMetaSource::Problem, this, &TTitleService::Problem);
  FUpdater->SetOnAnswered([this](int status) {
    // The answer may arrive on the updater's own thread; the queued call makes FRefusalShown and
    // the signals change only on this object's thread.
    QMetaObject::invokeMethod(
        this,
        [this, status] {
          // A 2xx answer re-arms the message and a 3xx neither shows nor re-arms it; 401, 401,
          // 200, 401 shows two messages.
          if (status >= 200 && status < 300) FRefusalShown = false;
          if (status < 400 || FRefusalShown) return;
          FRefusalShown = true;
          // 405: the server takes no title updates for this stream (Liquidsoap's
          // harbor on an Ogg stream); the mount and password are not at fault.
          if (status == 405)
            emit Problem(QStringLiteral("このサーバーは、この放送形式では曲名の更新を受け付けません（HTTP 405）。"
                                        "曲名を送るには MP3 か AAC で放送してください。"));
          else
            emit Problem(QStringLiteral("タイトルの更新がサーバーに拒否されました（HTTP %1）。"
                                        "ジェネラルの「マウント」とパスワードを確かめてください。")
                             .arg(status));
        },
        Qt::QueuedConnection);
  });
  FCustom->SetCaptionLookup([this](const QString& cls) { return FWindows->CaptionOf(cls); });
}

// Waits for the updater's work to end before the members its callback reaches are destroyed.
TTitleService::~TTitleService() { FUpdater->TerminateAndWait(); }

void TTitleService::SetSource(TMetaSource source) {
  if (source == FSource) return;
  FSource = source;
  emit SourceChanged(source);
}

void TTitleService::SetAutoSend(bool on) {
  if (on == FAutoSend) return;
  FAutoSend = on;
  emit AutoSendChanged(on);
}

void TTitleService::SetTitle(const QString& title) {
  if (title == FTitle) return;
  FTitle = title;
  emit TitleChanged(title);
}

QString TTitleService::GetMetaInfo() { return FComposer.GetMetaInfo(FSource, Now(), FTitle); }

void TTitleService::SendMeta() {
  // Without ReadConnection nothing is sent.
  if (!ReadConnection) return;
  TMetaUpdateSnapshot snapshot = ReadConnection();
  // Only the sent copy is flattened; FTitle stays as composed.
  snapshot.title = OneLineTitle(FTitle);
  FUpdater->Send(snapshot);
  // An offline snapshot still goes to the updater, but TitleSent is not emitted.
  if (!snapshot.offline) emit TitleSent(snapshot.title);
}

void TTitleService::TerminateUpdate() { FUpdater->TerminateAndWait(); }

void TTitleService::Tick() {
  const QString title = GetMetaInfo();
  // In Manual mode the tick never overwrites a typed title, and an unchanged title neither emits
  // nor sends again.
  if (FSource == TMetaSource::Manual || title == FTitle) return;
  SetTitle(title);
  if (FAutoSend) SendMeta();
}

void TTitleService::StartTicking() { Timer1->start(); }
void TTitleService::StopTicking() { Timer1->stop(); }
