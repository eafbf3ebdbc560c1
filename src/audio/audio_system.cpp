/*
 * Builds the audio objects and runs the recording device's life. The constructor creates the call
 * master stream (16 kHz mono), the monitor output and encode buffer (44.1 kHz stereo), then gives
 * the record chain pointers to the four mixers and the output. OpenDevice always closes the
 * running device first, then creates a new one whose block callback feeds the chain and whose
 * state callback sets the status text. The live EQ and AGC slots are pointed at each device only
 * after it exists and are detached before it is destroyed. The status text is written on the
 * capture thread and read elsewhere, both under FStatusLock.
 */
#include "audio/audio_system.h"

#include "audio/engine/dynamic_amplifier.h"

namespace {

// The AGC of the live input: towards 1/√2 (about −3 dBFS), slowly.
std::shared_ptr<TChannelEffect> MakeAgc() {
  auto agc = std::make_shared<TDynamicAmplifier>();
  TDampParams p = agc->GetParameters();  // fQuiet and lChannel stay as reported
  p.fTarget = 0.70710677f;
  // With fRate 0.1 and fDelay 1.0 the gain rises only after a second of blocks that want more,
  // then closes 10% of the remaining gap per 100 ms; fGain 1.0 starts at unity.
  p.fRate = 0.1f;
  p.fGain = 1.0f;
  p.fDelay = 1.0f;
  agc->SetParameters(p);
  return agc;
}

}  // namespace

TAudioSystem::TAudioSystem(QObject* parent) : QObject(parent), FLiveAgc(MakeAgc) {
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
  // The chain keeps raw pointers to these members and to the output; FChain is declared after
  // them, so it is destroyed before them.
  FChain = std::make_unique<TRecordChain>(FControls, FSubsonicFilterIIR, FSoundFilterIIR, channels);
}

TAudioSystem::~TAudioSystem() {
  // The end sign goes first, then the device is closed so no more RecordProc callbacks arrive, and
  // only then is the output released.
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

void TAudioSystem::CloseDevice() {
  FLiveEq.SetDevice(nullptr);
  FLiveAgc.SetDevice(nullptr);
  FRecording.reset();
}

void TAudioSystem::OpenDevice(int index) {
  CloseDevice();
  std::string device;
  // Entry 0 and any index outside the list leave `device` empty, the default device; with three
  // devices, index 2 opens FDevices[1].
  if (index >= 1 && static_cast<size_t>(index) <= FDevices.size()) device = FDevices[index - 1].name;
  FChain->ClearThreadPriorityFlag();
  FRecording = std::make_unique<TRecordDevice>(
      device, [this](const int16_t* data, size_t bytes) { FChain->RecordProc(data, bytes); },
      [this](TRecordDevice::State state, const std::string& detail) { OnRecordState(state, detail); });
  // Attached only after the device exists, and CloseDevice detaches them before it is reset.
  FLiveEq.SetDevice(FRecording.get());
  FLiveAgc.SetDevice(FRecording.get());
}

void TAudioSystem::OnRecordState(TRecordDevice::State state, const std::string& detail) {
  QString text;
  // Only the Silent state produces text; every other state clears the status to empty.
  if (state == TRecordDevice::State::Silent) {
    text = SilentText(QString::fromStdString(detail));
    qWarning("tavirel: capture silent: %s", detail.c_str());  // the sound server's own words, for a helper
  }
  {
    std::lock_guard lock(FStatusLock);
    FStatus = text;
  }
  // Emitted after the lock is released, on the calling thread.
  emit RecordStatusChanged(text);
}

QString TAudioSystem::SilentText(const QString& detail) {
  const QString head = QStringLiteral("録音デバイスを開けません。");
  if (detail.startsWith(QLatin1String("sound server:")))
    return head + QStringLiteral("サウンドサーバーに接続できないため無音で動作中です。PulseAudio（または PipeWire）が"
                                 "動いているかを確認してください。");
  // Checked before the general "device NAME: ..." form, which this text would also match; "device
  // lost: " is 13 characters, so mid(13) is the name.
  if (detail.startsWith(QLatin1String("device lost: ")))
    return head + QStringLiteral("デバイス「%1」が使えなくなったため無音で動作中です。接続を確認して「更新」を"
                                 "押してください。")
                      .arg(detail.mid(13));
  // "device " is 7 characters, so the name runs up to the first ": "; "device hw0: busy" gives
  // "hw0".
  if (detail.startsWith(QLatin1String("device ")) && detail.contains(QLatin1String(": ")))
    return head + QStringLiteral("デバイス「%1」を開けないため無音で動作中です。ほかのデバイスを選ぶか、「更新」を"
                                 "押してください。")
                      .arg(detail.mid(7, detail.indexOf(QLatin1String(": ")) - 7));
  return head + QStringLiteral("無音で動作中です。ほかのデバイスを選ぶか、「更新」を押してください。");
}

QString TAudioSystem::RecordStatus() const {
  std::lock_guard lock(FStatusLock);
  return FStatus;
}
