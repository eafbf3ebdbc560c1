/*
 * Builds the hand controller window: level gauges, a master volume bar with neutral and mute
 * buttons, and an on-air picture. BindGeneral links the bar and mute button to the General page's
 * controls. The page's changes reach this window through signal connections, and this window's
 * changes go back through TrackBar1Change and SpeedMasterMuteClick. onair and offair swap the
 * shown picture between two stored pixmaps.
 */
#include "audio/ui/dialog_controller.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "audio/ui/gauge_presets.h"
#include "audio/ui/gauge_scale.h"

namespace {
// Draws a 112×36 rounded sign with centred bold text; the 3-pixel frame is inset by 1.5 so its
// whole stroke stays inside the pixmap.
QPixmap Sign(const QString& text, QColor fill, QColor frame, QColor ink) {
  QPixmap pm(112, 36);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(frame, 3));
  p.setBrush(fill);
  p.drawRoundedRect(QRectF(1.5, 1.5, 109, 33), 7, 7);
  QFont f;
  f.setPixelSize(17);
  f.setBold(true);
  p.setFont(f);
  p.setPen(ink);
  p.drawText(pm.rect(), Qt::AlignCenter, text);
  return pm;
}
}  // namespace

QPixmap TDialogController::OnAirPicture() {
  return Sign(QStringLiteral("ON AIR"), QColor(0xE0, 0x10, 0x10), QColor(0x80, 0, 0), Qt::white);
}

QPixmap TDialogController::OffAirPicture() {
  return Sign(QStringLiteral("OFF AIR"), QColor(0x50, 0x50, 0x50), QColor(0x30, 0x30, 0x30), QColor(0xB0, 0xB0, 0xB0));
}

TDialogController::TDialogController(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("ハンドコントローラ"));
  setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

  MusicGauge1 = new TMusicGauge(this);
  MusicGauge2 = new TMusicGauge(this);
  // Both gauges get the controller's meter setup before they go into the row beside the shared
  // scale.
  SetupControllerMeter(MusicGauge1);
  SetupControllerMeter(MusicGauge2);
  auto* meters = new QGroupBox(QStringLiteral("音量メーター"), this);
  auto* meterRow = new QHBoxLayout(meters);
  meterRow->addWidget(new TGaugeScale(meters));
  meterRow->addWidget(MusicGauge1);
  meterRow->addWidget(MusicGauge2);

  TrackBar1 = new QSlider(Qt::Vertical, this);
  // Hundredths of a dB with inverted sign: -3000 is +30 dB and 9000 is -90 dB; setValue(0) below
  // starts at 0 dB.
  TrackBar1->setRange(-3000, 9000);
  TrackBar1->setInvertedAppearance(true);  // -3000 (+30 dB) at the top
  TrackBar1->setInvertedControls(true);    // up key and wheel raise the volume
  TrackBar1->setTickPosition(QSlider::TicksBothSides);
  TrackBar1->setTickInterval(500);
  TrackBar1->setSingleStep(10);
  TrackBar1->setPageStep(500);
  TrackBar1->setValue(0);
  MasterVolumeN = new QPushButton(QStringLiteral("ニュートラル"), this);
  SpeedMasterMute = new QToolButton(this);
  SpeedMasterMute->setText(QStringLiteral("ミュート"));
  SpeedMasterMute->setCheckable(true);
  auto* volume = new QGroupBox(QStringLiteral("音量"), this);
  auto* volumeCol = new QVBoxLayout(volume);
  volumeCol->addWidget(TrackBar1, 1, Qt::AlignHCenter);
  volumeCol->addWidget(MasterVolumeN);
  volumeCol->addWidget(SpeedMasterMute);
  SpeedMasterMute->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

  // Image2 and Image3 only store the two pictures and stay hidden; Image1 is the visible
  // indicator, and onair and offair copy a picture into it.
  Image1 = new QLabel(this);
  Image2 = new QLabel(this);
  Image3 = new QLabel(this);
  Image2->setPixmap(OnAirPicture());
  Image3->setPixmap(OffAirPicture());
  Image2->hide();
  Image3->hide();
  Image1->setAlignment(Qt::AlignCenter);

  auto* top = new QHBoxLayout;
  top->addWidget(meters, 1);
  top->addWidget(volume);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(Image1);
  resize(260, 330);

  connect(TrackBar1, &QSlider::valueChanged, this, &TDialogController::TrackBar1Change);
  connect(MasterVolumeN, &QPushButton::clicked, this, &TDialogController::MasterVolumeNClick);
  connect(SpeedMasterMute, &QToolButton::clicked, this, &TDialogController::SpeedMasterMuteClick);
  // The window starts out showing OFF AIR.
  offair();
}

void TDialogController::BindGeneral(QSlider* masterVolumeTrack, QAbstractButton* speedMasterMute) {
  FMasterVolumeTrack = masterVolumeTrack;
  FGeneralMute = speedMasterMute;
  // The General page's side of the mirror: its bar moves this one, its mute
  // state shows here. Setting an equal value emits nothing, so no loop forms.
  connect(masterVolumeTrack, &QSlider::valueChanged, TrackBar1, &QSlider::setValue);
  connect(speedMasterMute, &QAbstractButton::toggled, SpeedMasterMute, &QToolButton::setChecked);
  // toggled fires only on a change, so the current mute state is copied once here.
  SpeedMasterMute->setChecked(speedMasterMute->isChecked());
}

void TDialogController::showEvent(QShowEvent* e) {
  // Picks up the page's value again each time the window opens.
  if (FMasterVolumeTrack) TrackBar1->setValue(FMasterVolumeTrack->value());
  QDialog::showEvent(e);
}

void TDialogController::TrackBar1Change() {
  // Writes back to the page; the page's valueChanged then sets the same value here, which emits
  // nothing, so the exchange stops.
  if (FMasterVolumeTrack) FMasterVolumeTrack->setValue(TrackBar1->value());
}

// Goes through valueChanged and TrackBar1Change, so the General page's bar also returns to 0 dB.
void TDialogController::MasterVolumeNClick() { TrackBar1->setValue(0); }

void TDialogController::SpeedMasterMuteClick() {
  // clicked comes only from the user, not from setChecked, so a state mirrored from the page is
  // never sent back to it.
  if (FGeneralMute) FGeneralMute->setChecked(SpeedMasterMute->isChecked());
}

void TDialogController::onair() { Image1->setPixmap(Image2->pixmap()); }

void TDialogController::offair() { Image1->setPixmap(Image3->pixmap()); }

void TDialogController::ToggleShown() {
  if (isVisible())
    close();
  else
    show();
}
