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
  // Volumes, mutes and the master level reach the chain from the core's
  // model (TStationLinks); the pages only change the model.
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
  // The live equaliser follows the device by itself.
  Core.OpenDevice(DevCombo->currentIndex());
  FormTool->DeviceChanged();
}
