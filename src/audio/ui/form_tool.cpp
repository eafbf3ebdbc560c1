/*
 * Runs the Tool page: live-input gate, limiter, AGC and DC stop switches, a test oscillator, a
 * two-way dB/ratio converter, a save-now button and a three-step force quit. Check boxes and
 * sliders store their values into the audio system's atomic controls, which the processing side
 * reads. The AGC is handed to the audio system's LiveAgc instead. The oscillator plays through its
 * own TProcedureStream, which exists only while its button is on. Showing and hiding the page set
 * ToolPageShowing, and the destructor clears it too.
 */
#include "audio/ui/form_tool.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdlib>

#include "audio/audio_system.h"
#include "audio/db_converter.h"
#include "audio/engine/dynamic_amplifier.h"
#include "audio/engine/procedure_stream.h"
#include "audio/ui/gauge_presets.h"
#include "audio/ui/music_gauge.h"

namespace {
QSlider* VerticalTrack(int max, int value, QWidget* parent) {
  auto* t = new QSlider(Qt::Vertical, parent);
  t->setRange(0, max);
  t->setValue(value);
  t->setInvertedAppearance(true);  // position 0 (0 dBFS) at the top
  t->setMinimumHeight(140);
  return t;
}

// Checkable tool button with a caption and no tooltip.
QToolButton* Toggle(const QString& text, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setCheckable(true);
  return b;
}
}  // namespace

TFormTool::TFormTool(TAudioSystem& audio, bool writable, std::function<QString(const QString&)> messageText,
                     QWidget* parent)
    : QWidget(parent), FAudio(audio), FWritable(writable), FMessageText(std::move(messageText)) {
  setWindowTitle(QStringLiteral("ツール"));
  // std::_Exit ends the process at once, without running destructors or atexit handlers.
  Terminate = [] { std::_Exit(0); };
  ShowMessage = [this](const QString& text) { QMessageBox::information(this, windowTitle(), text); };
  ShowError = [this](const QString& text, const QString& caption) {
    QMessageBox::critical(this, caption, text);
  };
  BuildLayout();
  // Both converter guards start cleared, so the edits convert into each other from the beginning.
  dBCriticalA = dBCriticalB = false;
  // The oscillator gets the slider's starting level even before it is switched on.
  FOscillator.SetLevel(TrackWaveVol->value(), TrackWaveVol->maximum());
}

// The stream's procedure reaches FOscillator through this, so the stream is ended before any
// member goes away. The flag is cleared here because no hide event is guaranteed.
TFormTool::~TFormTool() {
  WaveStream.reset();
  FAudio.Controls().ToolPageShowing.store(false);
}

void TFormTool::BuildLayout() {
  auto* root = new QHBoxLayout(this);

  // Live input level: gate, limiter, AGC and the gauge.
  auto* levelBox = new QGroupBox(QStringLiteral("ライブインレベル調整"), this);
  auto* lv = new QGridLayout(levelBox);
  CheckGate = new QCheckBox(QStringLiteral("ゲート"), levelBox);
  // Both tracks run from 0 to 800, with the gate starting at 800 and the limiter at 0. Their raw
  // values go to the controls unchanged.
  TrackGate = VerticalTrack(800, 800, levelBox);
  CheckLimitter = new QCheckBox(QStringLiteral("リミッター"), levelBox);
  TrackLimitter = VerticalTrack(800, 0, levelBox);
  CheckAGC = new QCheckBox(QStringLiteral("AGC"), levelBox);
  MusicGauge1 = new TMusicGauge(levelBox);
  SetupToolMeter(MusicGauge1);
  MusicGauge1->setMinimumSize(18, 140);
  auto* scale = new QVBoxLayout;
  scale->addWidget(new QLabel(QStringLiteral("0dB"), levelBox), 0, Qt::AlignTop);
  scale->addStretch();
  scale->addWidget(new QLabel(QStringLiteral("-40dB"), levelBox), 0, Qt::AlignVCenter);
  scale->addStretch();
  scale->addWidget(new QLabel(QStringLiteral("-80dB"), levelBox), 0, Qt::AlignBottom);
  lv->addWidget(CheckGate, 0, 0);
  lv->addWidget(CheckLimitter, 0, 1);
  lv->addWidget(TrackGate, 1, 0, Qt::AlignHCenter);
  lv->addWidget(TrackLimitter, 1, 1, Qt::AlignHCenter);
  lv->addWidget(MusicGauge1, 1, 2, Qt::AlignHCenter);
  lv->addLayout(scale, 1, 3);
  lv->addWidget(CheckAGC, 2, 0, 1, 4);
  root->addWidget(levelBox);

  auto* middle = new QVBoxLayout;
  auto* dcBox = new QGroupBox(QStringLiteral("ライブイン DCストップフィルタ"), this);
  auto* dc = new QHBoxLayout(dcBox);
  SpeedSubsonic = Toggle(QStringLiteral("STOP"), dcBox);
  SpeedSubsonic->setMinimumWidth(80);
  dc->addWidget(SpeedSubsonic);
  dc->addStretch();
  middle->addWidget(dcBox);

  auto* oscBox = new QGroupBox(QStringLiteral("オシレータ"), this);
  auto* osc = new QGridLayout(oscBox);
  EditHz = new QLineEdit(QStringLiteral("440"), oscBox);
  EditHz->setMaximumWidth(80);
  ComboWaveType = new QComboBox(oscBox);
  // The item order is cast straight to TWaveType in SpeedButton1Click, so it must match that
  // enumeration.
  ComboWaveType->addItems({QStringLiteral("サイン波"), QStringLiteral("三角波"), QStringLiteral("矩形波"),
                           QStringLiteral("半波整流波"), QStringLiteral("ラウンド波"),
                           QStringLiteral("ホワイトノイズ")});
  ComboWaveType->setCurrentIndex(0);
  TrackWaveVol = new QSlider(Qt::Horizontal, oscBox);
  TrackWaveVol->setRange(0, 100);
  TrackWaveVol->setValue(50);
  SpeedButton1 = Toggle(QStringLiteral("オシレータ ON/OFF"), oscBox);
  osc->addWidget(EditHz, 0, 0);
  osc->addWidget(new QLabel(QStringLiteral("Hz"), oscBox), 0, 1);
  osc->addWidget(ComboWaveType, 0, 2);
  osc->addWidget(TrackWaveVol, 1, 0, 1, 3);
  osc->addWidget(SpeedButton1, 2, 0, 1, 3);
  middle->addWidget(oscBox);
  middle->addStretch();
  root->addLayout(middle);

  auto* right = new QVBoxLayout;
  auto* dbBox = new QGroupBox(QStringLiteral("dB 変換器"), this);
  auto* db = new QGridLayout(dbBox);
  EditdBSource = new QLineEdit(QStringLiteral("0"), dbBox);
  // At most 5 typed characters; a converted value written into the box is
  // shown whole (a maximum length would cut it).
  EditdBSource->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral(".{0,5}")), EditdBSource));
  EditAmpSource = new QLineEdit(QStringLiteral("1"), dbBox);
  db->addWidget(EditdBSource, 0, 0);
  db->addWidget(new QLabel(QStringLiteral("dB"), dbBox), 0, 1);
  db->addWidget(EditAmpSource, 1, 0);
  db->addWidget(new QLabel(QStringLiteral("倍"), dbBox), 1, 1);
  right->addWidget(dbBox);

  auto* saveBox = new QGroupBox(QStringLiteral("設定保存"), this);
  auto* save = new QHBoxLayout(saveBox);
  BitBtn1 = new QPushButton(QStringLiteral("今すぐ設定保存"), saveBox);
  save->addWidget(BitBtn1);
  right->addWidget(saveBox);

  auto* bomBox = new QGroupBox(QStringLiteral("ソフトウェア強制終了"), this);
  auto* bom = new QHBoxLayout(bomBox);
  SpeedBom1 = new QToolButton(bomBox);
  SpeedBom1->setText(QStringLiteral("→"));
  SpeedBom2 = new QToolButton(bomBox);
  SpeedBom2->setText(QStringLiteral("→"));
  // Only the first step starts enabled. Each click enables the next, so the exit needs three
  // clicks in order.
  SpeedBom2->setEnabled(false);
  SpeedBom3 = new QToolButton(bomBox);
  SpeedBom3->setText(QStringLiteral("終了"));
  SpeedBom3->setEnabled(false);
  const QString order = QStringLiteral("左のボタンから順に押してください");
  SpeedBom2->setToolTip(order);
  SpeedBom3->setToolTip(order);
  for (auto* b : {SpeedBom1, SpeedBom2, SpeedBom3}) bom->addWidget(b);
  bom->addStretch();
  right->addWidget(bomBox);
  right->addStretch();
  root->addLayout(right);

  // Toggled, not clicked: positions set by the settings load reach the chain too.
  connect(CheckGate, &QCheckBox::toggled, this, [this] { CheckGateClick(); });
  connect(TrackGate, &QSlider::valueChanged, this, [this] { TrackGateChange(); });
  connect(CheckLimitter, &QCheckBox::toggled, this, [this] { CheckLimitterClick(); });
  connect(TrackLimitter, &QSlider::valueChanged, this, [this] { TrackLimitterChange(); });
  connect(CheckAGC, &QCheckBox::toggled, this, [this] { CheckAGCClick(); });
  connect(SpeedSubsonic, &QToolButton::toggled, this, [this] { SpeedSubsonicClick(); });
  connect(TrackWaveVol, &QSlider::valueChanged, this, [this] { TrackWaveVolChange(); });
  connect(SpeedButton1, &QToolButton::toggled, this, [this] { SpeedButton1Click(); });
  connect(EditdBSource, &QLineEdit::textChanged, this, [this] { EditdBSourceChange(); });
  connect(EditAmpSource, &QLineEdit::textChanged, this, [this] { EditAmpSourceChange(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(SpeedBom1, &QToolButton::clicked, this, [this] { SpeedBom1Click(); });
  connect(SpeedBom2, &QToolButton::clicked, this, [this] { SpeedBom2Click(); });
  connect(SpeedBom3, &QToolButton::clicked, this, [this] { SpeedBom3Click(); });
  // Focus changes on the two converter edits are routed to their Enter and Exit handlers through
  // eventFilter.
  EditdBSource->installEventFilter(this);
  EditAmpSource->installEventFilter(this);
}

// Each of these handlers stores the widget's current state into the matching control. Because they
// are connected to toggled and valueChanged, values set from code reach the chain as well.
void TFormTool::CheckGateClick() { FAudio.Controls().CheckGate.store(CheckGate->isChecked()); }
void TFormTool::TrackGateChange() { FAudio.Controls().TrackGate.store(TrackGate->value()); }
void TFormTool::CheckLimitterClick() { FAudio.Controls().CheckLimitter.store(CheckLimitter->isChecked()); }
void TFormTool::TrackLimitterChange() { FAudio.Controls().TrackLimitter.store(TrackLimitter->value()); }
void TFormTool::SpeedSubsonicClick() { FAudio.Controls().SpeedSubsonic.store(SpeedSubsonic->isChecked()); }

// The AGC belongs to the audio system (it follows the device by itself); the page shows it.
void TFormTool::CheckAGCClick() { FAudio.LiveAgc().SetEnabled(CheckAGC->isChecked()); }

// Re-applies the check box to the AGC after a device change.
void TFormTool::DeviceChanged() { CheckAGCClick(); }

bool TFormTool::AgcAttached() const { return FAudio.LiveAgc().Attached(); }

// Returns the AGC's effect viewed as a TDynamicAmplifier.
TDynamicAmplifier* TFormTool::Agc() const {
  return static_cast<TDynamicAmplifier*>(FAudio.LiveAgc().Effect());
}

// Also called while the oscillator runs, so the level can change during playback.
void TFormTool::TrackWaveVolChange() { FOscillator.SetLevel(TrackWaveVol->value(), TrackWaveVol->maximum()); }

void TFormTool::SpeedButton1Click() {
  if (SpeedButton1->isChecked()) {
    // A second switch-on while a stream exists does nothing.
    if (WaveStream) return;
    // A combo index of -1 is raised to 0. The frequency comes from ParseOr with 440.0 as its
    // fallback.
    FOscillator.Setup(static_cast<TWaveType>(std::max(0, ComboWaveType->currentIndex())),
                      db_converter::ParseOr(EditHz->text(), 440.0));
    FOscillator.SetLevel(TrackWaveVol->value(), TrackWaveVol->maximum());
    // Stream thread: the procedure reads only the oscillator, fixed above.
    WaveStream = std::make_unique<TProcedureStream>(
        [this](int16_t* dst, size_t samples) { FOscillator.Fill(dst, samples); });
    WaveStream->Play();
    // The frequency and wave type are locked while playing, because the stream thread reads the
    // oscillator set up above.
    EditHz->setEnabled(false);
    ComboWaveType->setEnabled(false);
  } else {
    // Destroying the stream stops it. The next switch-on builds a new one.
    WaveStream.reset();
    EditHz->setEnabled(true);
    ComboWaveType->setEnabled(true);
  }
}

void TFormTool::EditdBSourceChange() {
  // setText below emits textChanged on the other edit, and FConverting keeps that handler from
  // converting back. dBCriticalA turns conversion from this edit off.
  if (dBCriticalA || FConverting) return;
  FConverting = true;
  EditAmpSource->setText(db_converter::RatioTextFromDb(EditdBSource->text()));
  FConverting = false;
}

void TFormTool::EditAmpSourceChange() {
  // Mirrors EditdBSourceChange, with dBCriticalB as this direction's switch.
  if (dBCriticalB || FConverting) return;
  FConverting = true;
  EditdBSource->setText(db_converter::DbTextFromRatio(EditAmpSource->text()));
  FConverting = false;
}

void TFormTool::BitBtn1Click() {
  if (!FWritable) {
    // Message texts come from FMessageText by key.
    ShowError(FMessageText(QStringLiteral("MSG_CANT_SAVE")), FMessageText(QStringLiteral("MSG_ERROR")));
    return;
  }
  // A failed save has been explained by the saver; "saved" would be a lie.
  if (SaveAll && !SaveAll()) return;
  ShowMessage(FMessageText(QStringLiteral("MSG_SAVE_COMPLETE")));
}

void TFormTool::SpeedBom1Click() {
  SpeedBom1->setEnabled(false);
  SpeedBom2->setEnabled(true);
}

void TFormTool::SpeedBom2Click() {
  SpeedBom2->setEnabled(false);
  SpeedBom3->setEnabled(true);
}

void TFormTool::SpeedBom3Click() {
  // The button is disabled before Terminate runs, so a replaced Terminate that returns cannot be
  // triggered twice.
  SpeedBom3->setEnabled(false);
  if (Terminate) Terminate();
}

void TFormTool::showEvent(QShowEvent* e) {
  // The flag is set before the base handler runs, for as long as the page is on screen.
  FAudio.Controls().ToolPageShowing.store(true);
  QWidget::showEvent(e);
}

void TFormTool::hideEvent(QHideEvent* e) {
  FAudio.Controls().ToolPageShowing.store(false);
  QWidget::hideEvent(e);
}

bool TFormTool::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) {
    const bool in = e->type() == QEvent::FocusIn;
    if (watched == EditdBSource) in ? EditdBSourceEnter() : EditdBSourceExit();
    if (watched == EditAmpSource) in ? EditAmpSourceEnter() : EditAmpSourceExit();
  }
  // The focus event is still passed on, so the edits get their normal focus handling.
  return QWidget::eventFilter(watched, e);
}
