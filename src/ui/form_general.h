#pragma once
// The General page: where a broadcast goes (server, port, password, type) and
// what it is called (the two property grids). The on-air start reads these
// controls by name and locks them while on air.

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include "general/preset_values.h"
#include "general/server_list.h"
#include "general/tw_options.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;
class TPropGrid;
class TPresetStore;
class TRadioGroup;

class TFormGeneral : public QWidget {
  Q_OBJECT
 public:
  explicit TFormGeneral(QWidget* parent = nullptr);
  ~TFormGeneral() override;

  // Start-up: the program's folder (for "preset.ini"), whether settings may
  // be written, the message table's lookup, and where "Genre.ini" is read
  // (empty: the program's folder).
  void Setup(const QString& programDir, bool writable, std::function<QString(const QString&)> messageText,
             const QString& dataDir = {});
  // The entries of "Servers.ini" for the server box.
  void SetServerList(const TServerList& list);
  const TServerList& ServerList() const { return FServerList; }

  // Puts the focus on an item a start refused: "Server", "Port" or a grid
  // item of PropGrid1 ("Mount").
  void FocusItem(const QString& name);

  // Handlers.
  void EditServerSelect(int index);
  void GroupRadioTypeClick(int type);
  void MasterVolumeTrackChange(int position);
  void MasterVolumeValueChange(const QString& text);
  void MasterVolumeNClick();
  void SpeedMasterMuteClick();
  void PropGrid1EllipsisClick(const QString& name);
  void PropGrid2ValueChanged(const QString& name);
  void BitLoadClick();
  void BitRegisterClick();
  void BitDeleteClick();
  // Refills the preset list from the preset file; the selected name stays
  // selected while it exists.
  void RebuildPresetList();

  // What a preset can hold, from the controls, and back.
  TPresetValues CurrentPresetValues() const;
  void ApplyPresetValues(const TPresetValues& values);
  TPresetStore* Preset() const { return FPreset.get(); }

  // Dialogs, replaceable so tests never wait on a modal window. AskPreset gets
  // the selected name and its flags and returns the chosen ones (nothing on
  // Cancel); AskGenre returns the new genre text (nothing on Cancel);
  // ShowMessage shows a plain message box.
  std::function<std::optional<std::pair<QString, TPresetFlags>>(const QString&, const TPresetFlags&)> AskPreset;
  std::function<std::optional<QString>()> AskGenre;
  std::function<void(const QString&)> ShowMessage;

  // Twitter link state, kept with the settings and presets.
  QString TwAccessToken;
  QString TwAccessTokenSecret;
  QString TwTokenHash;
  QDateTime TwLoginDateTime;
  QString TwScreenName;
  QString TwUserID;
  TTwOptions TwOptions;
  // Per-tweet values.
  QString Tw_TempMsg, Tw_TempDURL, Tw_TempDJ;

  // Server.
  QComboBox* EditServer;
  QSpinBox* SpinPort;
  QLineEdit* EditPassword;
  TRadioGroup* GroupRadioType;
  QToolButton* ToggleTypeChange;
  QToolButton* SpeedOfflineMode;
  QPushButton* ButtonDetectJam;
  QCheckBox* CheckPublicServer;
  // Programme information: items "Title", "Genre", "Explain", "URL", "Mount"
  // and "DJ", "DJView", "Charset", "ICQ", "AIM", "IRC".
  TPropGrid* PropGrid1;
  TPropGrid* PropGrid2;
  QPushButton* BitWizard;
  QPushButton* TwitterBtn;
  // Master volume.
  QSlider* MasterVolumeTrack;
  QLineEdit* MasterVolumeValue;
  QPushButton* MasterVolumeN;
  QToolButton* SpeedMasterMute;
  // Presets.
  QComboBox* ComboPreset;
  QPushButton* BitLoad;
  QPushButton* BitRegister;
  QPushButton* BitDelete;

 signals:
  // The master gain position or mute changed (the hand controller follows).
  void MasterVolumeChanged(int position);
  void MasterMuteChanged(bool mute);
  // The page's window was closed (a floating page goes back to its tab).
  void PageClosed();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QString MessageText(const char* key) const;

  QString FProgramDir;
  QString FDataDir;
  bool FWritable = false;
  std::function<QString(const QString&)> FMessageText;
  TServerList FServerList;
  std::unique_ptr<TPresetStore> FPreset;
  bool FVolumeFromText = false;
  int FTypeAtPress = -1;  // server type when the user pressed a type button
};
