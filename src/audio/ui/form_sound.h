#pragma once
// The Sound page ("サウンド"): ten pads, each with a file from the program's
// "sound/" folder, a level, play and stop, and a hot key. Pads play on the
// output device for the disc jockey and, given the chain's pad mixer, into
// what goes on air as well. The folder is scanned and
// "sound.ini" read the first time the page is shown; the settings are written
// back when the page is destroyed (if the program folder is writable).
// Main thread only.

#include <QWidget>
#include <array>
#include <memory>

#include "audio/sound_pad_keys.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QToolButton;
class THotKeyEdit;
class TMixer;
class TSoundPad;

class TFormSound : public QWidget, public TSoundPadKeys {
  Q_OBJECT
 public:
  // `writable`: the start-up probe's verdict on the program folder.
  // `device`: the output device the pads play on (empty: the default).
  // `air`: the mixer the processing chain adds to the broadcast (null: the
  // pads are heard on the device only).
  TFormSound(const QString& programDir, bool writable, QWidget* parent = nullptr,
             const std::string& device = {}, TMixer* air = nullptr);
  ~TFormSound() override;

  struct TPadRow {
    QLineEdit* Number;
    THotKeyEdit* HotKey;
    QComboBox* ComboBox;
    QSlider* TrackBar;
    QToolButton *Play, *Stop;
  };
  std::array<TPadRow, kPadCount> SoundSet{};
  QCheckBox* HotEnable;
  QLabel* LabelOnAir;  // how the pads reach the air

  // TSoundPadKeys
  bool HotKeysEnabled() const override;
  int HotKey(int pad) const override;
  void PlayClick(int pad) override;

  // Handlers (pads are numbered 1..10).
  void FormShow();  // first time only
  void ComboBoxChange(int pad);
  void StopClick(int pad);
  void TrackBarChange(int pad);
  void FormDestroy();

  bool SearchDone() const { return FSearchDone; }
  QString SoundFolder() const { return FSoundFolder; }
  QString IniPath() const;
  TSoundPad& Pad(int pad) { return *FPads[pad - 1]; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildLayout();
  // Play and stop do something only while the pad has a sound.
  void UpdateButtons(int pad);

  const QString FProgramDir;
  const QString FSoundFolder;
  const bool FWritable;
  bool FSearchDone = false;
  bool FDestroyed = false;
  std::array<std::unique_ptr<TSoundPad>, kPadCount> FPads;
};
