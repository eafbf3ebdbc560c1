/*
 * Runs the Sound page: a fixed number of pad rows, each tying a file from the sound folder, a
 * level slider, play and stop buttons and a hot key to its own TSoundPad. Pads are numbered from 1
 * and both SoundSet and FPads are indexed with pad - 1. The first show scans the folder and loads
 * "sound.ini" into the rows and pads. FormDestroy, reached at the latest from the destructor,
 * closes every pad and writes the rows back only when the folder is writable and loading has
 * happened.
 */
#include "audio/ui/form_sound.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include "audio/pad_hot_key.h"
#include "audio/sound_folder.h"
#include "audio/sound_pad.h"
#include "audio/sound_pad_record.h"
#include "audio/ui/hot_key_edit.h"
#include "platform/mem_ini_file.h"

TFormSound::TFormSound(const QString& programDir, bool writable, QWidget* parent, const std::string& device,
                       TMixer* air)
    : QWidget(parent),
      FProgramDir(programDir),
      FSoundFolder(QDir(programDir).filePath(QStringLiteral("sound"))),
      FWritable(writable) {
  setWindowTitle(QStringLiteral("サウンド"));
  // The pads are created before BuildLayout because UpdateButtons, called there for each row, asks
  // the pad whether it has a stream.
  for (auto& pad : FPads) pad = std::make_unique<TSoundPad>(device, air);
  BuildLayout();
  // LabelOnAir only exists after BuildLayout, and its text depends on whether an air mixer was
  // given.
  LabelOnAir->setText(air ? QStringLiteral("効果音はスピーカーで鳴ると同時に放送にも混ざり、リスナーに届きます"
                                           "（マスタ音量とミュートが効きます）。")
                          : QStringLiteral("効果音はスピーカーでだけ鳴ります。"));
}

// FDestroyed makes this harmless when FormDestroy has already been called explicitly.
TFormSound::~TFormSound() { FormDestroy(); }

QString TFormSound::IniPath() const { return QDir(FProgramDir).filePath(QStringLiteral("sound.ini")); }

void TFormSound::BuildLayout() {
  auto* root = new QVBoxLayout(this);
  auto* box = new QGroupBox(QStringLiteral("効果音"), this);
  auto* grid = new QGridLayout(box);
  grid->addWidget(new QLabel(QStringLiteral("ホットキー"), box), 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("ファイル"), box), 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("ボリューム"), box), 0, 3);
  for (int i = 0; i < kPadCount; ++i) {
    // Row 0 of the grid holds the headers, so pad n sits in grid row n and uses SoundSet[n - 1].
    const int pad = i + 1;
    TPadRow& row = SoundSet[i];
    row.Number = new QLineEdit(QString::number(pad), box);
    row.Number->setReadOnly(true);
    row.Number->setFixedWidth(32);
    row.Number->setAlignment(Qt::AlignCenter);
    row.HotKey = new THotKeyEdit(box);
    row.HotKey->setFixedWidth(110);
    row.HotKey->SetHotKey(TPadHotKey::DefaultKey(pad));
    row.ComboBox = new QComboBox(box);
    row.ComboBox->setMinimumWidth(260);
    row.TrackBar = new QSlider(Qt::Horizontal, box);
    row.TrackBar->setRange(0, 100);
    row.TrackBar->setValue(50);
    row.TrackBar->setMinimumWidth(140);
    row.Play = new QToolButton(box);
    row.Play->setText(QStringLiteral("▶"));
    row.Play->setToolTip(QStringLiteral("再生"));
    row.Stop = new QToolButton(box);
    row.Stop->setText(QStringLiteral("■"));
    row.Stop->setToolTip(QStringLiteral("停止"));
    for (QWidget* w : std::initializer_list<QWidget*>{row.Number, row.HotKey, row.ComboBox, row.TrackBar,
                                                      row.Play, row.Stop})
      w->setProperty("tag", pad);
    grid->addWidget(row.Number, pad, 0);
    grid->addWidget(row.HotKey, pad, 1);
    grid->addWidget(row.ComboBox, pad, 2);
    grid->addWidget(row.TrackBar, pad, 3);
    grid->addWidget(row.Play, pad, 4);
    grid->addWidget(row.Stop, pad, 5);
    UpdateButtons(pad);
    // activated fires only on a user's choice, not on setCurrentIndex, which is why FormShow calls
    // ComboBoxChange itself after loading.
    connect(row.ComboBox, &QComboBox::activated, this, [this, pad] { ComboBoxChange(pad); });
    connect(row.Play, &QToolButton::clicked, this, [this, pad] { PlayClick(pad); });
    connect(row.Stop, &QToolButton::clicked, this, [this, pad] { StopClick(pad); });
    connect(row.TrackBar, &QSlider::valueChanged, this, [this, pad] { TrackBarChange(pad); });
  }
  grid->setColumnStretch(2, 1);
  root->addWidget(box);
  HotEnable = new QCheckBox(QStringLiteral("ホットキー"), this);
  root->addWidget(HotEnable);
  LabelOnAir = new QLabel(this);
  LabelOnAir->setWordWrap(true);
  root->addWidget(LabelOnAir);
  root->addStretch(1);
}

bool TFormSound::HotKeysEnabled() const { return HotEnable->isChecked(); }

// Pad numbers outside 1..kPadCount give 0.
int TFormSound::HotKey(int pad) const {
  return pad >= 1 && pad <= kPadCount ? SoundSet[pad - 1].HotKey->HotKey() : 0;
}

void TFormSound::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  FormShow();
}

void TFormSound::FormShow() {
  if (FSearchDone) return;
  const QStringList names = TSoundFolder::Scan(FSoundFolder);
  for (auto& row : SoundSet) {
    row.ComboBox->addItems(names);
    // Index -1 leaves every pad without a file until the ini file or the user picks one.
    row.ComboBox->setCurrentIndex(-1);
  }
  const TMemIniFile ini(IniPath());
  for (int pad = 1; pad <= kPadCount; ++pad) {
    const auto record =
        TSoundPadRecord::FromHex(ini.ReadString(QStringLiteral("Sound"), QString::number(pad), QString()));
    // A missing or unreadable record leaves that pad with no file and the default hot key and
    // level.
    if (!record) continue;
    TPadRow& row = SoundSet[pad - 1];
    row.HotKey->SetHotKey(TPadHotKey::FromStored(record->HotKey));
    // findText gives -1 if the stored file is no longer in the folder, and the pad then stays
    // empty.
    row.ComboBox->setCurrentIndex(row.ComboBox->findText(record->FileName, Qt::MatchExactly));
    row.TrackBar->setValue(record->Level);
    ComboBoxChange(pad);
  }
  HotEnable->setChecked(ini.ReadBool(QStringLiteral("Other"), QStringLiteral("UseHotKey"), false));
  FSearchDone = true;
}

void TFormSound::ComboBoxChange(int pad) {
  TPadRow& row = SoundSet[pad - 1];
  TSoundPad& sound = Pad(pad);
  // The pad is always closed first, so clearing the choice or opening a file that cannot be played
  // leaves it without a stream.
  sound.Close();
  if (row.ComboBox->currentIndex() >= 0) {
    // The level is the slider's fraction of its maximum: 50 of 100 gives 0.5. It is set before the
    // file is opened.
    sound.SetLevel(row.TrackBar->value() / double(row.TrackBar->maximum()));
    sound.Open(QDir(FSoundFolder).filePath(row.ComboBox->currentText()));
  }
  UpdateButtons(pad);
}

void TFormSound::UpdateButtons(int pad) {
  TPadRow& row = SoundSet[pad - 1];
  const bool ready = Pad(pad).HasStream();
  // The tooltip tells a row with no file apart from one whose file did not open.
  const QString why = row.ComboBox->currentIndex() < 0 ? QStringLiteral("ファイルが選ばれていません")
                                                       : QStringLiteral("このファイルは再生できません");
  row.Play->setEnabled(ready);
  row.Stop->setEnabled(ready);
  row.Play->setToolTip(ready ? QStringLiteral("再生") : why);
  row.Stop->setToolTip(ready ? QStringLiteral("停止") : why);
}

void TFormSound::PlayClick(int pad) {
  if (pad >= 1 && pad <= kPadCount) Pad(pad).Play();
}

void TFormSound::StopClick(int pad) { Pad(pad).Stop(); }

void TFormSound::TrackBarChange(int pad) {
  const QSlider* bar = SoundSet[pad - 1].TrackBar;
  // Uses the same fraction as ComboBoxChange, applied to the pad while it plays.
  Pad(pad).SetLevel(bar->value() / double(bar->maximum()));
}

void TFormSound::FormDestroy() {
  if (FDestroyed) return;
  FDestroyed = true;
  // Every pad is closed whether or not the settings are saved.
  for (auto& pad : FPads) pad->Close();
  // Settings never loaded are not written over with the defaults.
  if (!FWritable || !FSearchDone) return;
  TMemIniFile ini(IniPath());
  for (int pad = 1; pad <= kPadCount; ++pad) {
    const TPadRow& row = SoundSet[pad - 1];
    TSoundPadRecord record;
    record.HotKey = TPadHotKey::ToStored(row.HotKey->HotKey());
    // An unselected row stores an empty file name, which FormShow later fails to find and so
    // leaves the pad empty.
    record.FileName = row.ComboBox->currentText();
    record.Level = row.TrackBar->value();
    ini.WriteString(QStringLiteral("Sound"), QString::number(pad), record.ToHex());
  }
  ini.WriteBool(QStringLiteral("Other"), QStringLiteral("UseHotKey"), HotEnable->isChecked());
  // Nothing reaches the file until UpdateFile, after every pad and the hot key switch have been
  // written.
  ini.UpdateFile();
}
