#pragma once
// The "メタデータ" group of the Advance page: shows and edits the song title
// service (where the title comes from, the refresh, sending it).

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
class TTitleService;

class TMetaDataGroup : public QGroupBox {
  Q_OBJECT
  // First: the references below are bound to the service.
  std::unique_ptr<TTitleService> FOwnTitles;
  TTitleService* FTitles;

 public:
  // Shows and edits `titles` (the broadcast core's); without one the group
  // keeps a service of its own.
  explicit TMetaDataGroup(TTitleService* titles = nullptr, QWidget* parent = nullptr);
  ~TMetaDataGroup() override;

  // The service's inputs (see TTitleService).
  std::function<TMetaUpdateSnapshot()>& ReadConnection;
  std::function<std::optional<TArtistTitle>()>& InternalPlayerTags;
  std::function<QDateTime()>& Now;

  TMetaSource Source() const;
  void SetSource(TMetaSource source);

  QString GetMetaInfo();
  void SendMeta();
  void TerminateUpdate();

  void Timer1Timer();
  void Button1Click();
  void Button2Click() { SendMeta(); }

  TTitleService* Titles() const { return FTitles; }
  TCustomMetaSource* CustomSource() const;
  TMetaUpdater* Updater() const;

  QGroupBox* SelectMetaSourceBox;    // "ソース"
  QButtonGroup* SelectMetaSource;    // ids 0..5
  QLineEdit* EditMetaData;
  QPushButton* ButtonSendMetaAuto;   // "自動", a toggle
  QPushButton* Button2;              // "手動更新"
  QPushButton* Button1;              // "..."
  QTimer* Timer1;                    // the service's refresh tick
  TDialogCustomMetadata* DialogCustomMetadata;

 signals:
  // The custom source's dialog was confirmed: its choices changed.
  void CustomSourceEdited();
};
