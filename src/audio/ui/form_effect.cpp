/*
 * Builds the Live effect page and connects each control to the audio system. Moving an equaliser
 * bar pushes all ten positions to LiveEq. Presets are saved and loaded through EqPre, and the
 * combo box is rebuilt from its names. Each effect button's "tag" property holds its effect type
 * and indexes FXList, which owns the effect attached to the recording device. Buttons act while
 * pressed, or latch when CheckFXLock is on. The preamp value is written to the chain's controls,
 * and the mute button is kept in step with the shared TLiveMuteMirror.
 */
#include "audio/ui/form_effect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "audio/audio_system.h"
#include "audio/engine/dx8_effects.h"
#include "audio/engine/peaking_equalizer.h"
#include "audio/live_mute_mirror.h"

namespace {
const char* const kBandLabels[10] = {"32", "64", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};

// Bars start at 0, the middle of both ranges used here; a vertical bar has its minimum at the top.
QScrollBar* VerticalBar(int min, int max, QWidget* parent) {
  auto* bar = new QScrollBar(Qt::Vertical, parent);
  bar->setRange(min, max);
  bar->setValue(0);
  bar->setMinimumHeight(120);
  return bar;
}

// A red caption marks an effect button whose effect is attached.
void SetCaptionRed(QToolButton* b, bool red) { b->setStyleSheet(red ? "color: red;" : "color: black;"); }
}  // namespace

TFormEffect::TFormEffect(TAudioSystem& audio, TLiveMuteMirror& mirror, const QString& eqIniPath, bool writable,
                         QWidget* parent)
    : QWidget(parent), FAudio(audio), FMirror(mirror), EqPre(eqIniPath), FWritable(writable) {
  setWindowTitle(QStringLiteral("ライブインエフェクト"));
  // Default name prompt; SetNameAsker can replace it, and BitAddClick only ever calls FAskName.
  FAskName = [this](const QString& current) -> std::optional<QString> {
    bool ok = false;
    const QString name = QInputDialog::getText(this, QStringLiteral("プリセット名を入力"),
                                               QStringLiteral("プリセット名"), QLineEdit::Normal, current, &ok);
    if (!ok) return std::nullopt;
    return name;
  };
  // BuildLayout must run first, because RebuildList fills ComboBox1.
  BuildLayout();
  RebuildList();
}

TFormEffect::~TFormEffect() {
  // Effects live on the recording device; take ours off before we go.
  for (auto* b : EffectButtons()) RemoveFX(b);
}

void TFormEffect::BuildLayout() {
  auto* root = new QHBoxLayout(this);

  auto* eqBox = new QGroupBox(QStringLiteral("ライブイコライザー"), this);
  auto* eqLayout = new QGridLayout(eqBox);
  // The +12dB label sits by the bars' minimum (-12) at the top, and -12dB by the maximum at the
  // bottom.
  eqLayout->addWidget(new QLabel(QStringLiteral("+12dB"), eqBox), 0, 0, Qt::AlignTop);
  eqLayout->addWidget(new QLabel(QStringLiteral("-12dB"), eqBox), 1, 0, Qt::AlignBottom);
  for (int i = 0; i < 10; ++i) {
    EqScrollBar[i] = VerticalBar(-12, 12, eqBox);
    EqScrollBar[i]->setObjectName(QStringLiteral("EqScrollBar%1").arg(i + 1));
    eqLayout->addWidget(EqScrollBar[i], 0, i + 1, 2, 1, Qt::AlignHCenter);
    eqLayout->addWidget(new QLabel(QString::fromLatin1(kBandLabels[i]), eqBox), 2, i + 1, Qt::AlignHCenter);
    // Any bar's change pushes all ten positions, so loading a preset, which moves several bars,
    // leaves the equaliser matching every bar.
    connect(EqScrollBar[i], &QScrollBar::valueChanged, this, [this] { EqScrollBarChange(); });
  }
  CheckUseEq = new QCheckBox(QStringLiteral("使用する"), eqBox);
  ComboBox1 = new QComboBox(eqBox);
  BitLoad = new QPushButton(QStringLiteral("呼び出し"), eqBox);
  BitAdd = new QPushButton(QStringLiteral("追加・置換"), eqBox);
  BitDelete = new QPushButton(QStringLiteral("削除"), eqBox);
  BitEqN = new QPushButton(QStringLiteral("フラット"), eqBox);
  auto* presetRow = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{CheckUseEq, ComboBox1, BitLoad, BitAdd, BitDelete, BitEqN})
    presetRow->addWidget(w);
  eqLayout->addLayout(presetRow, 3, 0, 1, 11);
  root->addWidget(eqBox, 3);

  auto* fxBox = new QGroupBox(QStringLiteral("ライブエフェクト"), this);
  auto* fxLayout = new QVBoxLayout(fxBox);
  auto makeFx = [&](const char* name, const QString& caption, TDx8EffectType type) {
    auto* b = new QToolButton(fxBox);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    // The effect type as an int; AttachFX and RemoveFX use it as the index into FXList.
    b->setProperty("tag", static_cast<int>(type));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    fxLayout->addWidget(b);
    // Momentary mode: attach on press and remove on release. These handlers do nothing while
    // FXLock is on, and SpeedFXClick takes over.
    connect(b, &QToolButton::pressed, this, [this, b] { SpeedFXMouseDown(b); });
    connect(b, &QToolButton::released, this, [this, b] { SpeedFXMouseUp(b); });
    connect(b, &QToolButton::clicked, this, [this, b] { SpeedFXClick(b); });
    return b;
  };
  SpeedFXChorus = makeFx("SpeedFXChorus", QStringLiteral("コーラス"), TDx8EffectType::Chorus);
  SpeedFXDistortion = makeFx("SpeedFXDistortion", QStringLiteral("歪み"), TDx8EffectType::Distortion);
  SpeedFXReverb = makeFx("SpeedFXReverb", QStringLiteral("リバーブ"), TDx8EffectType::Reverb);
  SpeedFXGargle = makeFx("SpeedFXGargle", QStringLiteral("トレモロ"), TDx8EffectType::Gargle);
  SpeedFXEcho = makeFx("SpeedFXEcho", QStringLiteral("エコー"), TDx8EffectType::Echo);
  CheckFXLock = new QCheckBox(QStringLiteral("ロックオン"), fxBox);
  fxLayout->addWidget(CheckFXLock);
  root->addWidget(fxBox, 1);

  auto* preBox = new QGroupBox(QStringLiteral("プリアンプ"), this);
  auto* preLayout = new QGridLayout(preBox);
  // The labels put the minimum, -30, at +30dB and the maximum, 90, at -90dB.
  PreScrollBar = VerticalBar(-30, 90, preBox);
  preLayout->addWidget(new QLabel(QStringLiteral("+30dB"), preBox), 0, 0, Qt::AlignTop);
  preLayout->addWidget(new QLabel(QStringLiteral("-90dB"), preBox), 1, 0, Qt::AlignBottom);
  preLayout->addWidget(PreScrollBar, 0, 1, 2, 1);
  BitPreN = new QPushButton(QStringLiteral("0dB"), preBox);
  preLayout->addWidget(BitPreN, 2, 0, 1, 2);
  SpeedLiveMute = new QToolButton(preBox);
  SpeedLiveMute->setText(QStringLiteral("ミュート"));
  SpeedLiveMute->setCheckable(true);
  preLayout->addWidget(SpeedLiveMute, 3, 0, 1, 2);
  root->addWidget(preBox, 1);

  connect(CheckUseEq, &QCheckBox::clicked, this, [this] { CheckUseEqClick(); });
  connect(BitEqN, &QPushButton::clicked, this, [this] { BitEqNClick(); });
  connect(BitLoad, &QPushButton::clicked, this, [this] { BitLoadClick(); });
  connect(BitAdd, &QPushButton::clicked, this, [this] { BitAddClick(); });
  connect(BitDelete, &QPushButton::clicked, this, [this] { BitDeleteClick(); });
  connect(CheckFXLock, &QCheckBox::clicked, this, [this] { CheckFXLockClick(); });
  connect(PreScrollBar, &QScrollBar::valueChanged, this, [this] { PreScrollBarChange(); });
  connect(BitPreN, &QPushButton::clicked, this, [this] { BitPreNClick(); });
  connect(SpeedLiveMute, &QToolButton::clicked, this, [this] { SpeedLiveMuteClick(); });
  // Mute changes from elsewhere show here; setChecked does not emit clicked, so SpeedLiveMuteClick
  // is not run again.
  connect(&FMirror, &TLiveMuteMirror::Changed, SpeedLiveMute, &QToolButton::setChecked);
  SpeedLiveMute->setChecked(FMirror.Muted());
}

std::array<QToolButton*, 5> TFormEffect::EffectButtons() const {
  return {SpeedFXChorus, SpeedFXDistortion, SpeedFXReverb, SpeedFXGargle, SpeedFXEcho};
}

// The equaliser itself belongs to the audio system; the page shows it.
void TFormEffect::CheckUseEqClick() { FAudio.LiveEq().SetEnabled(CheckUseEq->isChecked()); }

// Used by the main window; the page's own checkbox is left as it is.
void TFormEffect::DetachEq() { FAudio.LiveEq().SetEnabled(false); }

void TFormEffect::EqScrollBarChange() {
  for (int i = 0; i < 10; ++i) FAudio.LiveEq().SetPosition(i, EqScrollBar[i]->value());
}

void TFormEffect::BitEqNClick() {
  for (auto* bar : EqScrollBar) bar->setValue(0);
}

void TFormEffect::BitLoadClick() {
  // Index -1 means nothing is selected, for instance right after a delete.
  if (ComboBox1->currentIndex() < 0) return;
  const auto positions = EqPre.Load(ComboBox1->currentText());
  // Each setValue goes through EqScrollBarChange, so the equaliser follows the loaded positions.
  for (int i = 0; i < 10; ++i) EqScrollBar[i]->setValue(positions[i]);
}

void TFormEffect::BitAddClick() {
  const auto name = FAskName(ComboBox1->currentText());
  // Cancelled, or a name made only of spaces: nothing is stored.
  if (!name || name->trimmed().isEmpty()) return;
  TEqPresets::Positions positions;
  for (int i = 0; i < 10; ++i) positions[i] = EqScrollBar[i]->value();
  EqPre.Store(*name, positions, FWritable);  // a failed write keeps the preset in memory
  ComboBox1->setCurrentText(*name);
  RebuildList();
  // RebuildList only keeps a name that was already shown; this selects the stored name even when
  // it is new.
  ComboBox1->setCurrentIndex(ComboBox1->findText(*name));
}

void TFormEffect::BitDeleteClick() {
  if (ComboBox1->currentIndex() < 0) return;
  EqPre.Delete(ComboBox1->currentText());
  RebuildList();
}

void TFormEffect::RebuildList() {
  // Keeps the shown name selected when it is still in the list; otherwise findText gives -1 and
  // nothing is selected.
  const QString shown = ComboBox1->currentText();
  ComboBox1->clear();
  ComboBox1->addItems(EqPre.Names());
  ComboBox1->setCurrentIndex(ComboBox1->findText(shown));
}

// Bounds-checked, so any int is a valid argument; types 0..9 match FXList's ten slots.
bool TFormEffect::EffectAttached(int type) const { return type >= 0 && type < 10 && FXList[type] != nullptr; }

void TFormEffect::AttachFX(QToolButton* button) {
  const int tag = button->property("tag").toInt();
  // Removing first means a second press never attaches two effects of the same type.
  RemoveFX(button);
  if (TRecordDevice* rec = FAudio.Recording()) {
    FXList[tag] = MakeDx8Effect(static_cast<TDx8EffectType>(tag));
    // Only with a recording device is an effect made and attached; the caption turns red either
    // way.
    rec->Effects().Attach(FXList[tag], 0);
  }
  SetCaptionRed(button, true);
}

void TFormEffect::RemoveFX(QToolButton* button) {
  const int tag = button->property("tag").toInt();
  if (FXList[tag]) {
    // An effect set on an earlier device went away with it; detaching finds nothing then.
    if (TRecordDevice* rec = FAudio.Recording()) rec->Effects().Detach(FXList[tag].get());
    FXList[tag].reset();
  }
  SetCaptionRed(button, false);
}

void TFormEffect::SpeedFXMouseDown(QToolButton* button) {
  // Pressed and released both arrive for checkable buttons too; the lock flag decides which
  // handler acts.
  if (!FXLock) AttachFX(button);
}

void TFormEffect::SpeedFXMouseUp(QToolButton* button) {
  if (!FXLock) RemoveFX(button);
}

void TFormEffect::SpeedFXClick(QToolButton* button) {
  if (!FXLock) return;
  // In latched mode the button's checked state, already toggled by the click, says what to do.
  if (button->isChecked())
    AttachFX(button);
  else
    RemoveFX(button);
}

void TFormEffect::CheckFXLockClick() {
  FXLock = CheckFXLock->isChecked();
  for (auto* b : EffectButtons()) {
    // Switching the mode unchecks every button; leaving latched mode also takes off the effects
    // that latched mode had attached.
    b->setChecked(false);
    b->setCheckable(FXLock);
    if (!FXLock) RemoveFX(b);
  }
}

// The chain reads the value through TChainControls; the page only stores it.
void TFormEffect::PreScrollBarChange() { FAudio.Controls().PreScrollBar.store(PreScrollBar->value()); }

void TFormEffect::BitPreNClick() { PreScrollBar->setValue(0); }

void TFormEffect::SpeedLiveMuteClick() { FMirror.SetMuted(SpeedLiveMute->isChecked()); }

bool TFormEffect::EqAttached() const { return FAudio.LiveEq().Attached(); }
