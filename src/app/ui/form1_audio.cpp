// The main window's audio side: start-up and shutdown of capture, the device
// list and choice, the chain's link to the sink and to the encoder.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "app/broadcast_core.h"
#include "app/on_air_control.h"
#include "app/thread_syncs.h"
#include "app/ui/form1.h"
#include "audio/audio_system.h"
#include "audio/live_mute_mirror.h"
#include "audio/ui/pause_key_filter.h"
#include "encode/pcm_sink.h"

void TForm1::StartAudio() {
  // The sink scales the Internal page's meters by the Advance page's volumes.
  auto mirror = [](QSlider* bar, std::atomic<int>& to) {
    to.store(bar->value());
    QObject::connect(bar, &QSlider::valueChanged, bar, [&to](int v) { to.store(v); });
  };
  mirror(FormAdvance->VolumeLive, SinkState.VolumeLivePosition);
  mirror(FormAdvance->VolumeSkype, SinkState.VolumeSkypePosition);
  mirror(FormAdvance->VolumeVMix, SinkState.VolumeVMixPosition);

  // The General page's master volume and mute.
  TChainControls& controls = Audio->Controls();
  controls.MasterVolumeTrack.store(FormGeneral->MasterVolumeTrack->value());
  connect(FormGeneral->MasterVolumeTrack, &QSlider::valueChanged, this,
          [&controls](int v) { controls.MasterVolumeTrack.store(v); });
  controls.SpeedMasterMute.store(FormGeneral->SpeedMasterMute->isChecked());
  connect(FormGeneral->SpeedMasterMute, &QToolButton::toggled, this,
          [&controls](bool down) { controls.SpeedMasterMute.store(down); });

  // Capture runs without a device too (silence); say so in the status line.
  connect(&Core, &TBroadcastCore::RecordStatusChanged, this,
          [this](const QString& text) { statusBar()->showMessage(text); });

  PauseKeyFilter = new TPauseKeyFilter(*LiveMute, this);
  qApp->installEventFilter(PauseKeyFilter);

  connect(DevReloadButton, &QPushButton::clicked, this, [this] { DevReloadButtonClick(); });
  DevReloadButtonClick();
  DevCombo->setCurrentIndex(0);
  connect(DevCombo, &QComboBox::activated, this, [this] { DevComboChange(); });
  // Recording starts in the second start-up phase (FormShowed).
}

void TForm1::StopAudio() { qApp->removeEventFilter(PauseKeyFilter); }

void TForm1::DevReloadButtonClick() {
  const QString shown = DevCombo->currentText();
  DevCombo->clear();
  DevCombo->addItems(Audio->ReloadDevices());
  const int again = DevCombo->findText(shown);
  DevCombo->setCurrentIndex(again >= 0 ? again : 0);
}

void TForm1::DevComboChange() {
  FormEffect->DetachEq();
  Core.OpenDevice(DevCombo->currentIndex());
  FormTool->DeviceChanged();
  FormEffect->CheckUseEqClick();
}
