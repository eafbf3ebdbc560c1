#pragma once
// The Stream page: encoding format and engine, their settings, saving of the
// broadcast and the queue monitor. It holds choices only; the broadcast start
// reads them through Choices().

#include <QWidget>

#include "encode/current_mode.h"
#include "encode/stream_choices.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QTreeWidget;

class TFormStream : public QWidget {
  Q_OBJECT

 public:
  explicit TFormStream(QWidget* parent = nullptr);

  // Start-up: what the encoder detection found. Engines that are missing
  // cannot be chosen; the Ogg, AAC, Opus and FLAC strips show their availability.
  void ApplyDetection(const TCurrentModes& found);
  // After the settings were loaded: a missing engine never stays chosen;
  // the first one found (LAME, GOGO, ACM) takes its place, none when no MP3
  // engine exists.
  void EnsureAvailableEngine();
  // Selects the bit-rate entry a stored text names ("360" of older settings
  // is the last entry, 320); no match, no selection.
  void SelectEncodeBrate(const QString& stored);
  // The page's choices as the broadcast start reads them.
  TStreamChoices Choices() const;
  // Locks (false) the choices that must not change on air, or unlocks them.
  // Formats and engines the detection found missing stay disabled.
  void EnableControls(bool enable);
  // The queue monitor's "メーター" row.
  void SetMeterQueue(int count);

  // Strip colours, as shown by VorbisPanel and AACPanel.
  static constexpr unsigned kAvailableColor = 0x00FF00;
  static constexpr unsigned kNotAvailableColor = 0xFF0000;

  QGroupBox* GroupMP3Encode;
  QWidget* Panel1;
  QToolButton* SpeedGogo;
  QToolButton* SpeedLame;
  QToolButton* SpeedACM;
  QButtonGroup* EngineGroup;
  QStackedWidget* PageControl1;
  QComboBox* EncodeChannel;
  QComboBox* EncodeSRate;
  QComboBox* EncodeBrate;
  QCheckBox* EncodeUsePsyAnalize;
  QCheckBox* EncodeUseLPF;
  QListWidget* ListACM;
  QPushButton* ButtonACMChange;

  QGroupBox* GroupOggEncode;
  QLabel* VorbisPanel;
  QSlider* TrackQuality;

  QGroupBox* GroupAACEncode;
  QLabel* AACPanel;
  QComboBox* ComboAACBit;
  QComboBox* ComboAACType;

  QGroupBox* GroupOpusEncode;
  QLabel* OpusPanel;
  QComboBox* ComboOpusBit;
  QGroupBox* GroupFlacEncode;
  QLabel* FlacPanel;
  QComboBox* ComboFlacLevel;

  QRadioButton* EncType1;
  QRadioButton* EncType2;
  QRadioButton* EncType3;
  QRadioButton* EncType4;  // Ogg Opus
  QRadioButton* EncType5;  // Ogg FLAC
  QButtonGroup* FormatGroup;

  QGroupBox* GroupStreamSave;
  QCheckBox* CheckSaveStreamWave;
  QCheckBox* CheckSaveStreamMP3;
  QLineEdit* EditSaveStream;
  QComboBox* ComboSplit;    // WAVE parts: none, every N minutes, at each full hour
  QSpinBox* SpinSplitMinutes;
  QPushButton* ButtonSaveDirSel;

  QGroupBox* GroupQueueMonitor;
  QTreeWidget* QueueMon;

 signals:
  // ButtonACMChange was clicked: the ACM codec dialog is shown by its owner.
  void ACMChangeRequested();
  // The page's window was closed (the main window takes the page back).
  void PageClosed();

 public slots:
  void SpeedGogoClick();
  void SpeedLameClick();
  void SpeedACMClick();
  void ButtonSaveDirSelClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowEngine(bool gogo, int page);
  TCurrentMode EngineMode(const QAbstractButton* button) const;
  static void SetStrip(QLabel* strip, bool available);
  TCurrentModes FFound{TCurrentMode::cmMP3, TCurrentMode::cmLame, TCurrentMode::cmACM, TCurrentMode::cmOgg,
                       TCurrentMode::cmAAC, TCurrentMode::cmOpus, TCurrentMode::cmFlac};
  QWidget* BuildMp3Group();
  QWidget* BuildOggGroup();
  QWidget* BuildAacGroup();
  QWidget* BuildOpusGroup();
  QWidget* BuildFlacGroup();
  // A format strip and radio button follow what the detection found.
  void ApplyFormat(QRadioButton* radio, QLabel* strip, bool available);
  QWidget* BuildSaveGroup();
  QWidget* BuildQueueGroup();
};
