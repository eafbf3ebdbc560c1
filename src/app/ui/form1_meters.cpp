// The main window's meters: the two channel level meters with their scale,
// the meter timer that feeds them and the scope page, and the hand controller.
#include <QAction>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QTimer>

#include "app/ui/form1.h"
#include <QProgressBar>
#include <QScrollBar>
#include "audio/audio_system.h"
#include "audio/ui/dialog_controller.h"
#include "audio/ui/gauge_presets.h"
#include "audio/ui/gauge_scale.h"
#include "audio/ui/music_gauge.h"

void TForm1::CreateMeters() {
  // Two horizontal rows would not fit the bar meters; they stand side by side
  // with their dB marks, in the slot the window keeps for them.
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(3);
  MusicGauge1 = new TMusicGauge(MeterPanel);
  MusicGauge2 = new TMusicGauge(MeterPanel);
  SetupMainMeter(MusicGauge1);
  SetupMainMeter(MusicGauge2);
  MusicGauge1->setFixedWidth(14);
  MusicGauge2->setFixedWidth(14);
  row->addWidget(new TGaugeScale(MeterPanel));
  row->addWidget(MusicGauge1);
  row->addWidget(MusicGauge2);
  row->addStretch(1);
  MeterLayout->addLayout(row, 1);
  MeterPanel->setMinimumHeight(110);

  DialogController = new TDialogController(this);
  DialogController->BindGeneral(FormGeneral->MasterVolumeTrack, FormGeneral->SpeedMasterMute);
  connect(MenuHandController, &QAction::triggered, DialogController, &TDialogController::ToggleShown);
  if (auto* hand = menuBar()->findChild<QAction*>(QStringLiteral("MenuGadgetHand")))
    connect(hand, &QAction::triggered, DialogController, &TDialogController::ToggleShown);

  FMeterBoard.MusicGauge1 = MusicGauge1;
  FMeterBoard.MusicGauge2 = MusicGauge2;
  // The scope counts as visible while the page shows in the window or floats
  // on its own; either way the page widget itself is visible.
  FMeterBoard.FormGraph = FormGraph;
  FMeterBoard.Controller = DialogController;
  // The Internal page's bars and the volumes that scale them.
  FMeterBoard.MeterMyself = FormInternal->MeterMyself;
  FMeterBoard.MeterMyself2 = FormInternal->MeterMyself2;
  FMeterBoard.MeterDestination = FormInternal->MeterDestination;
  FMeterBoard.MeterMix = FormInternal->MeterMix;
  FMeterBoard.ScrollDestControl = FormInternal->ScrollDest;
  FMeterBoard.ScrollVMixControl = FormInternal->ScrollVMix;

  Timer1 = new QTimer(this);
  Timer1->setInterval(70);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);  // started by the delayed start-up
}

void TForm1::Timer1Timer() {
  try {
    TMeterPeaks peaks;
    peaks.AboutMax = Audio ? Audio->Chain().AboutMax() : 0.0;
    peaks.AboutLive = SinkState.AboutLive;
    peaks.AboutSkype = SinkState.AboutSkype;
    peaks.AboutMix = SinkState.AboutMix;
    FMeterTick.Timer1Timer(SinkState.MeterQueue, peaks, FMeterBoard);
  } catch (...) {
    ApplicationEvents1Exception(std::current_exception());
  }
}
