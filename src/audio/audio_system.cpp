#include "audio/audio_system.h"

TAudioSystem::TAudioSystem(QObject* parent) : QObject(parent) {
  FSubsonicFilterIIR.Ready();  // the master low-pass waits until a broadcast arms it
  FMasterOfSkype = std::make_shared<TPushStream>(16000, 1);
  FMixerOfSkype.AddChannel(FMasterOfSkype);
  FPlayback = std::make_unique<TOutputStream>(44100, 2);
  FEncodeBuffer = std::make_shared<TPushStream>(44100, 2);
  TChainChannels channels;
  channels.MixerOfInternal = &FMixerOfInternal;
  channels.MixerOfSkype = &FMixerOfSkype;
  channels.MixerOfLoopback = &FMixerOfLoopback;
  channels.MixerOfPads = &FMixerOfPads;
  channels.Playback = FPlayback.get();
  FChain = std::make_unique<TRecordChain>(FControls, FSubsonicFilterIIR, FSoundFilterIIR, channels);
}

TAudioSystem::~TAudioSystem() {
  FChain->SetStreamEndSign();
  CloseDevice();
  FPlayback.reset();
}

QStringList TAudioSystem::ReloadDevices() {
  FDevices = TRecordDevices::List();
  return DeviceNames();
}

QStringList TAudioSystem::DeviceNames() const {
  QStringList names{DefaultDeviceName()};
  for (const auto& d : FDevices) names << QString::fromStdString(d.description);
  return names;
}

void TAudioSystem::CloseDevice() { FRecording.reset(); }

void TAudioSystem::OpenDevice(int index) {
  CloseDevice();
  std::string device;
  if (index >= 1 && static_cast<size_t>(index) <= FDevices.size()) device = FDevices[index - 1].name;
  FChain->ClearThreadPriorityFlag();
  FRecording = std::make_unique<TRecordDevice>(
      device, [this](const int16_t* data, size_t bytes) { FChain->RecordProc(data, bytes); },
      [this](TRecordDevice::State state, const std::string& detail) { OnRecordState(state, detail); });
}

void TAudioSystem::OnRecordState(TRecordDevice::State state, const std::string& detail) {
  QString text;
  if (state == TRecordDevice::State::Silent)
    text = QStringLiteral("録音デバイスを開けません。無音で動作中です（%1）").arg(QString::fromStdString(detail));
  {
    std::lock_guard lock(FStatusLock);
    FStatus = text;
  }
  emit RecordStatusChanged(text);
}

QString TAudioSystem::RecordStatus() const {
  std::lock_guard lock(FStatusLock);
  return FStatus;
}
