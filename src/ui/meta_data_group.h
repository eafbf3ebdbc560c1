#pragma once
// The "メタデータ" group of the Advance page: where the song title comes from,
// the once-a-second refresh into EditMetaData, and sending it to the server.

#include <QDateTime>
#include <QGroupBox>
#include <functional>
#include <memory>
#include <optional>

#include "net/meta_info_composer.h"
#include "net/meta_update_request.h"

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QTimer;
class TCustomMetaSource;
class TDialogCustomMetadata;
class TMetaUpdater;
class TMprisWatcher;
class TX11WindowFinder;

class TMetaDataGroup : public QGroupBox {
  Q_OBJECT
 public:
  explicit TMetaDataGroup(QWidget* parent = nullptr);
  ~TMetaDataGroup() override;

  // The connection and General page values for an update (the group adds the
  // title). Filled in by the main window; without it nothing is ever sent.
  std::function<TMetaUpdateSnapshot()> ReadConnection;
  // What the internal player plays, when it has a stream with tags.
  std::function<std::optional<TArtistTitle>()> InternalPlayerTags;
  std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };

  TMetaSource Source() const;
  void SetSource(TMetaSource source);

  QString GetMetaInfo();
  // Sends EditMetaData's text unless an update is still running (then the
  // request is dropped); nothing goes out off air or in offline mode.
  void SendMeta();
  // The stop: a running update is asked to end and waited for.
  void TerminateUpdate();

  void Timer1Timer();
  void Button1Click();
  void Button2Click() { SendMeta(); }

  TCustomMetaSource* CustomSource() const { return FCustom; }
  TMetaUpdater* Updater() const { return FUpdater.get(); }

  QGroupBox* SelectMetaSourceBox;    // "ソース"
  QButtonGroup* SelectMetaSource;    // ids 0..5
  QLineEdit* EditMetaData;
  QPushButton* ButtonSendMetaAuto;   // "自動", a toggle
  QPushButton* Button2;              // "手動更新"
  QPushButton* Button1;              // "..."
  QTimer* Timer1;                    // 1000 ms, started when start-up has finished
  TDialogCustomMetadata* DialogCustomMetadata;

 private:
  std::unique_ptr<TMetaUpdater> FUpdater;
  std::unique_ptr<TX11WindowFinder> FWindows;
  TMprisWatcher* FMpris;
  TCustomMetaSource* FCustom;
  TMetaInfoComposer FComposer;
};
