/*
 * Builds the Advance page: a volume group of four alike columns, then the schedule, silence and
 * metadata groups and a message-board button stacked below it. Each column ties a vertical track
 * bar, an edit box, a reset button and a mute toggle together. A track bar change refreshes its
 * edit box and stores the raw position in the matching TChainControls member. The live mute goes
 * through TLiveMuteMirror instead, so it stays in step wherever else that mirror is used.
 */
#include "ui/form_advance.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "audio/chain_controls.h"
#include "audio/live_mute_mirror.h"
#include "ui/meta_data_group.h"
#include "ui/schedule_group.h"
#include "ui/silence_group.h"

TFormAdvance::TFormAdvance(TChainControls& controls, TLiveMuteMirror& mirror, TTitleService* titles,
                           QWidget* parent)
    : QWidget(parent), FControls(controls), FMirror(mirror) {
  setWindowTitle(QStringLiteral("アドバンス"));
  FPageLayout = new QVBoxLayout(this);
  BuildVolumeGroup();
  GroupSchedule = new TScheduleGroup(this);
  GroupSilence = new TSilenceGroup(this);
  GroupMeta = new TMetaDataGroup(titles, this);
  FPageLayout->addWidget(GroupSchedule);
  FPageLayout->addWidget(GroupSilence);
  FPageLayout->addWidget(GroupMeta);
  BitBBS = new QPushButton(QStringLiteral("インスタント掲示板"), this);
  BitBBS->setToolTip(QStringLiteral("リスナーが書き込める掲示板を開きます"));
  FPageLayout->addWidget(BitBBS, 0, Qt::AlignLeft);
  FPageLayout->addStretch(1);
}

// Position −1000 gives "100", −500 gives "50" and 0 gives "0", so within the bar's range the text
// stays between 0 and 100.
QString TFormAdvance::VolumeText(int position) { return QString::number(-position / 10.0); }

int TFormAdvance::VolumePosition(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return 0;
  // Text "75" gives −750 and "12.34" rounds 123.4 to −123; unparsable or infinite text has already
  // returned 0.
  const double position = -std::nearbyint(value * 10.0);
  return static_cast<int>(std::clamp(position, -1.0e6, 1.0e6));  // the track bar clamps to its range
}

// ---- Volume group -------------------------------------------------------

void TFormAdvance::BuildVolumeGroup() {
  GroupVolume = new QGroupBox(QStringLiteral("ボリューム"), this);
  auto* grid = new QGridLayout(GroupVolume);
  // One entry per source, holding where to store each created widget, the reset position and the
  // member functions for change and mute; the loop builds all four columns from this table.
  struct Column {
    const char* caption;
    QSlider** bar;
    QLineEdit** edit;
    QPushButton** reset;
    QToolButton** mute;
    int resetTo;
    void (TFormAdvance::*change)();
    void (TFormAdvance::*muteClick)();
  } columns[] = {
      {"ライブ", &VolumeLive, &EditLive, &BitResetLive, &SpeedLiveMute, -1000, &TFormAdvance::VolumeLiveChange,
       &TFormAdvance::SpeedLiveMuteClick},
      {"プレイヤー", &VolumePlayer, &EditPlayer, &BitResetPlayer, &SpeedPlayerMute, -500,
       &TFormAdvance::VolumePlayerChange, &TFormAdvance::SpeedPlayerMuteClick},
      {"通話", &VolumeSkype, &EditSkype, &BitResetSkype, &SpeedSkypeMute, -500, &TFormAdvance::VolumeSkypeChange,
       &TFormAdvance::SpeedSkypeMuteClick},
      {"仮想ミックス", &VolumeVMix, &EditVMix, &BitResetVMix, &SpeedVMixMute, -500,
       &TFormAdvance::VolumeVMixChange, &TFormAdvance::SpeedVMixMuteClick},
  };
  int col = 0;
  for (const Column& c : columns) {
    grid->addWidget(new QLabel(QString::fromUtf8(c.caption), GroupVolume), 0, col, Qt::AlignHCenter);
    auto* bar = *c.bar = new QSlider(Qt::Vertical, GroupVolume);
    bar->setRange(-1000, 0);
    bar->setInvertedAppearance(true);  // −1000 (100 %) at the top
    // Inverted controls make the wheel and arrow keys move the same way as the inverted
    // appearance.
    bar->setInvertedControls(true);
    bar->setMinimumHeight(120);
    grid->addWidget(bar, 1, col, Qt::AlignHCenter);
    auto* edit = *c.edit = new QLineEdit(GroupVolume);
    edit->setMaximumWidth(60);
    grid->addWidget(edit, 2, col);
    auto* reset = *c.reset = new QPushButton(QStringLiteral("リセット"), GroupVolume);
    grid->addWidget(reset, 3, col);
    auto* mute = *c.mute = new QToolButton(GroupVolume);
    mute->setText(QStringLiteral("ミュート"));
    mute->setCheckable(true);
    grid->addWidget(mute, 4, col);

    // Copied into locals so the lambdas capture values and not the table entry, which ends with
    // this function.
    const auto change = c.change;
    const int resetTo = c.resetTo;
    connect(bar, &QSlider::valueChanged, this, [this, change] { (this->*change)(); });
    // Leaving the edit box, or Enter in it, sets the track bar from the text.
    connect(edit, &QLineEdit::editingFinished, this, [this, bar, edit, change] {
      // The blocker stops valueChanged during the set so the change handler runs exactly once
      // afterwards; it rewrites the box from the rounded position, e.g. "12.34" becomes "12.3".
      const QSignalBlocker block(bar);
      bar->setValue(VolumePosition(edit->text()));
      (this->*change)();
    });
    // Reset only moves the bar; valueChanged then refreshes the edit box and the control value.
    connect(reset, &QPushButton::clicked, this, [bar, resetTo] { bar->setValue(resetTo); });
    connect(mute, &QToolButton::clicked, this, [this, m = c.muteClick] { (this->*m)(); });
    ++col;
  }
  VolumeLive->setValue(-1000);
  VolumePlayer->setValue(-500);
  VolumeSkype->setValue(-500);
  VolumeVMix->setValue(-500);
  // Emitting once more runs every change handler with its start value, so the edit boxes and
  // TChainControls hold it even where a setValue above changed nothing.
  for (auto* b : {VolumeLive, VolumePlayer, VolumeSkype, VolumeVMix}) emit b->valueChanged(b->value());
  // The live mute button follows the mirror, so a mute set elsewhere shows here, while its click
  // writes back to the mirror.
  connect(&FMirror, &TLiveMuteMirror::Changed, SpeedLiveMute, &QToolButton::setChecked);
  SpeedLiveMute->setChecked(FMirror.Muted());
  FPageLayout->addWidget(GroupVolume);
}

void TFormAdvance::VolumeLiveChange() {
  EditLive->setText(VolumeText(VolumeLive->value()));
  FControls.VolumeLive.store(VolumeLive->value());
}

void TFormAdvance::VolumePlayerChange() {
  EditPlayer->setText(VolumeText(VolumePlayer->value()));
  FControls.VolumePlayer.store(VolumePlayer->value());
}

void TFormAdvance::VolumeSkypeChange() {
  EditSkype->setText(VolumeText(VolumeSkype->value()));
  FControls.VolumeSkype.store(VolumeSkype->value());
}

void TFormAdvance::VolumeVMixChange() {
  EditVMix->setText(VolumeText(VolumeVMix->value()));
  FControls.VolumeVMix.store(VolumeVMix->value());
}

// Only the live mute goes through the mirror; the other three store straight into TChainControls.
void TFormAdvance::SpeedLiveMuteClick() { FMirror.SetMuted(SpeedLiveMute->isChecked()); }
void TFormAdvance::SpeedPlayerMuteClick() { FControls.SpeedPlayerMute.store(SpeedPlayerMute->isChecked()); }
void TFormAdvance::SpeedSkypeMuteClick() { FControls.SpeedSkypeMute.store(SpeedSkypeMute->isChecked()); }
void TFormAdvance::SpeedVMixMuteClick() { FControls.SpeedVMixMute.store(SpeedVMixMute->isChecked()); }
