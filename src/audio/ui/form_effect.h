#pragma once
// The Live effect page: a ten-band equaliser with presets, five DX8 effects on
// momentary or latched buttons, the live preamp and the live mute. The
// equaliser and the effects are attached to the current recording device; the
// preamp and the mute are read by the processing chain through TChainControls.

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "audio/eq_presets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QToolButton;
class TAudioSystem;
class TChannelEffect;
class TLiveMuteMirror;
class TPeakingEqualizer;

class TFormEffect : public QWidget {
  Q_OBJECT
 public:
  // Asks for a preset name (prefilled); nullopt when cancelled.
  using NameAsker = std::function<std::optional<QString>(const QString& current)>;

  // `eqIniPath`: "Eq.ini" in the program's folder; `writable`: the start-up
  // probe's verdict on that folder.
  TFormEffect(TAudioSystem& audio, TLiveMuteMirror& mirror, const QString& eqIniPath, bool writable,
              QWidget* parent = nullptr);
  ~TFormEffect() override;
  void SetNameAsker(NameAsker asker) { FAskName = std::move(asker); }

  std::array<QScrollBar*, 10> EqScrollBar{};
  QCheckBox* CheckUseEq;
  QComboBox* ComboBox1;
  QPushButton *BitLoad, *BitAdd, *BitDelete, *BitEqN;
  QToolButton *SpeedFXChorus, *SpeedFXDistortion, *SpeedFXReverb, *SpeedFXGargle, *SpeedFXEcho;
  QCheckBox* CheckFXLock;
  QScrollBar* PreScrollBar;
  QPushButton* BitPreN;
  QToolButton* SpeedLiveMute;

  // Handlers, public so that the main window can run them (device change,
  // loaded settings).
  void CheckUseEqClick();
  void EqScrollBarChange();
  void BitEqNClick();
  void BitLoadClick();
  void BitAddClick();
  void BitDeleteClick();
  void CheckFXLockClick();
  void PreScrollBarChange();
  void BitPreNClick();
  void SpeedLiveMuteClick();
  // Switches the equaliser off.
  void DetachEq();

  bool EqAttached() const;
  bool EffectAttached(int type) const;

 private:
  void BuildLayout();
  void RebuildList();
  void SpeedFXMouseDown(QToolButton* button);
  void SpeedFXMouseUp(QToolButton* button);
  void SpeedFXClick(QToolButton* button);
  void AttachFX(QToolButton* button);
  void RemoveFX(QToolButton* button);
  std::array<QToolButton*, 5> EffectButtons() const;

  TAudioSystem& FAudio;
  TLiveMuteMirror& FMirror;
  TEqPresets EqPre;
  const bool FWritable;
  NameAsker FAskName;
  std::array<std::shared_ptr<TChannelEffect>, 10> FXList{};
  bool FXLock = false;
};
