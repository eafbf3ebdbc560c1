#pragma once
// The hand controller: a small always-on-top window repeating the main level
// meters, the master volume and mute of the General page, and the on-air state.
// It keeps no state of its own; its controls mirror the General page's.

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "audio/ui/music_gauge.h"

class QAbstractButton;

class TDialogController : public QDialog {
  Q_OBJECT
 public:
  explicit TDialogController(QWidget* parent = nullptr);

  TMusicGauge* MusicGauge1;
  TMusicGauge* MusicGauge2;
  QSlider* TrackBar1;  // master volume, hundredths of a dB, -3000 (+30 dB) at the top
  QPushButton* MasterVolumeN;
  QToolButton* SpeedMasterMute;
  QLabel* Image1;  // on-air indicator
  QLabel* Image2;  // on-air picture (hidden)
  QLabel* Image3;  // off-air picture (hidden)

  // Connects the mirrors with the General page's master volume bar and mute
  // button, in both directions.
  void BindGeneral(QSlider* masterVolumeTrack, QAbstractButton* speedMasterMute);

  void onair();
  void offair();
  // The menu items: hide when showing, show otherwise.
  void ToggleShown();

  void TrackBar1Change();
  void MasterVolumeNClick();
  void SpeedMasterMuteClick();

  static QPixmap OnAirPicture();
  static QPixmap OffAirPicture();

 protected:
  void showEvent(QShowEvent* e) override;

 private:
  QSlider* FMasterVolumeTrack = nullptr;
  QAbstractButton* FGeneralMute = nullptr;
};
