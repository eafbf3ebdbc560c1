#pragma once
// The General page: where a broadcast goes (server, port, password, type) and
// what it is called (the two property grids). The on-air start reads these
// controls by name and locks them while on air.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QToolButton;
class TPropGrid;
class TRadioGroup;

class TFormGeneral : public QWidget {
  Q_OBJECT
 public:
  explicit TFormGeneral(QWidget* parent = nullptr);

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
};
