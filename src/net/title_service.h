#pragma once
// The song title of the broadcast: where it comes from (the chosen source),
// the once-a-second refresh and sending it to the server. Widget-free: the
// Advance page's "メタデータ" group shows and edits it, a run without windows
// uses it as it is. Main thread.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "net/meta_info_composer.h"
#include "net/meta_update_request.h"

class QTimer;
class TCustomMetaSource;
class TMetaUpdater;
class TMprisWatcher;
class TX11WindowFinder;

class TTitleService : public QObject {
  Q_OBJECT
 public:
  explicit TTitleService(QObject* parent = nullptr);
  ~TTitleService() override;  // a running update is asked to end and waited for

  // The connection and programme values for an update (the service adds the
  // title). Without it nothing is ever sent.
  std::function<TMetaUpdateSnapshot()> ReadConnection;
  // What the internal player plays, when it has a stream with tags.
  std::function<std::optional<TArtistTitle>()> InternalPlayerTags;
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
  // The custom-source settings are being edited in a dialog: leave the title alone.
  std::function<bool()> CustomDialogShowing;

  TMetaSource Source() const { return FSource; }
  void SetSource(TMetaSource source);
  // Titles go out by themselves when they change (and at each start).
  bool AutoSend() const { return FAutoSend; }
  void SetAutoSend(bool on);
  // The title as it stands (refreshed from the source, or typed).
  QString Title() const { return FTitle; }
  void SetTitle(const QString& title);

  QString GetMetaInfo();
  // Sends the title unless an update is still running (then the request is
  // dropped); nothing goes out off air or in offline mode.
  void SendMeta();
  // The stop: a running update is asked to end and waited for.
  void TerminateUpdate();

  // One refresh: a changed title from the source is taken and, with AutoSend, sent.
  void Tick();
  void StartTicking();
  void StopTicking();

  TCustomMetaSource* CustomSource() const { return FCustom; }
  TMetaUpdater* Updater() const { return FUpdater.get(); }
  QTimer* Timer1;  // 1000 ms, started when start-up has finished

 signals:
  void TitleChanged(const QString& title);
  void SourceChanged(TMetaSource source);
  void AutoSendChanged(bool on);
  // Something the user should know about the titles, for the status line: a
  // title source refused, or the server answering title updates with an error
  // (said once, until an update gets through again).
  void Problem(const QString& message);
  // A title went out to the General page's server (further servers follow it).
  void TitleSent(const QString& title);

 private:
  std::unique_ptr<TMetaUpdater> FUpdater;
  std::unique_ptr<TX11WindowFinder> FWindows;
  TMprisWatcher* FMpris;
  TCustomMetaSource* FCustom;
  TMetaInfoComposer FComposer;
  TMetaSource FSource = TMetaSource::Internal;
  bool FAutoSend = true;
  QString FTitle;
  bool FRefusalShown = false;
};
