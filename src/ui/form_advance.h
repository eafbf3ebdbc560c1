#pragma once
// The Advance page. Volume group: the four source volumes (live, internal
// player, call audio, virtual mix) as track bars with edit boxes, reset
// buttons and mutes; the live mute is the one shared with the Live effect and
// Internal pages. The values go to TChainControls, which the processing chain
// reads. Other groups of this page live in their own sections below.

#include <QWidget>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QSlider;
class QToolButton;
class QVBoxLayout;
class TMetaDataGroup;
class TScheduleGroup;
class TSilenceGroup;
struct TChainControls;
class TLiveMuteMirror;
class TTitleService;

class TFormAdvance : public QWidget {
  Q_OBJECT
 public:
  // titles: the song-title service the metadata group shows (null: one of its own).
  TFormAdvance(TChainControls& controls, TLiveMuteMirror& mirror, TTitleService* titles = nullptr,
               QWidget* parent = nullptr);

  // ---- Volume group ----
  QGroupBox* GroupVolume;
  QSlider *VolumeLive, *VolumePlayer, *VolumeSkype, *VolumeVMix;
  QLineEdit *EditLive, *EditPlayer, *EditSkype, *EditVMix;
  QPushButton *BitResetLive, *BitResetPlayer, *BitResetSkype, *BitResetVMix;
  QToolButton *SpeedLiveMute, *SpeedPlayerMute, *SpeedSkypeMute, *SpeedVMixMute;

  void VolumeLiveChange();
  void VolumePlayerChange();
  void VolumeSkypeChange();
  void VolumeVMixChange();
  void SpeedLiveMuteClick();
  void SpeedPlayerMuteClick();
  void SpeedSkypeMuteClick();
  void SpeedVMixMuteClick();

  // ---- Schedule and reconnect group, dead air group, metadata group ----
  TScheduleGroup* GroupSchedule;
  TSilenceGroup* GroupSilence;
  TMetaDataGroup* GroupMeta;
  // "インスタント掲示板": opens the listeners' message board (the main window's handler).
  QPushButton* BitBBS;

  // The text an edit box shows for a track bar position: −p/10 as a decimal.
  static QString VolumeText(int position);
  // The position for an edit box's text: −Round(value × 10), 0 for a non-number.
  static int VolumePosition(const QString& text);

 protected:
  // Where the page's further groups go, below the volume group.
  QVBoxLayout* PageLayout() const { return FPageLayout; }

 private:
  void BuildVolumeGroup();
  TChainControls& FControls;
  TLiveMuteMirror& FMirror;
  QVBoxLayout* FPageLayout;
};
