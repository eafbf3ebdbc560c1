#pragma once
// The audio side of the main window: the filters, the mixers and push streams
// the other sources feed, the monitor output, the recording device and the
// processing chain between them. Created at start-up, destroyed at exit.
// Everything here is called on the main thread unless noted.

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

#include "audio/chain_controls.h"
#include "audio/engine/mixer.h"
#include "audio/engine/output_stream.h"
#include "audio/engine/push_stream.h"
#include "audio/engine/record_device.h"
#include "audio/engine/record_devices.h"
#include "audio/iir_cascader.h"
#include "audio/live_equalizer.h"
#include "audio/record_chain.h"

class TAudioSystem : public QObject {
  Q_OBJECT
 public:
  // The first entry of the device list, which opens the default device.
  static QString DefaultDeviceName() { return QStringLiteral("Default Device"); }

  explicit TAudioSystem(QObject* parent = nullptr);
  ~TAudioSystem() override;  // stops the recording device first

  // Refills the device list from the sound server: "Default Device", then
  // every recording device by its shown name.
  QStringList ReloadDevices();
  QStringList DeviceNames() const;
  // Closes the running device (if any) and opens list entry `index`
  // (0 = the default device). An index outside the list opens the default.
  void OpenDevice(int index);
  // Stops the recording device; the chain receives no more blocks.
  void CloseDevice();
  TRecordDevice* Recording() const { return FRecording.get(); }

  TChainControls& Controls() { return FControls; }
  // The live equaliser; it follows the recording device from one to the next.
  TLiveEqualizer& LiveEq() { return FLiveEq; }
  // The live input's automatic gain control (about −3 dBFS), also device-independent.
  TLiveEffectSlot& LiveAgc() { return FLiveAgc; }
  TRecordChain& Chain() { return *FChain; }
  TIIRCascader& SoundFilterIIR() { return FSoundFilterIIR; }
  TIIRCascader& SubsonicFilterIIR() { return FSubsonicFilterIIR; }
  TMixer& MixerOfInternal() { return FMixerOfInternal; }
  TMixer& MixerOfSkype() { return FMixerOfSkype; }
  TMixer& MixerOfLoopback() { return FMixerOfLoopback; }
  // The sound pads' way on air (each pad adds its own stream while it has a sound).
  TMixer& MixerOfPads() { return FMixerOfPads; }
  TPushStream& MasterOfSkype() { return *FMasterOfSkype; }
  TPushStream& EncodeBuffer() { return *FEncodeBuffer; }
  TOutputStream& Playback() { return *FPlayback; }
  // The status line text of the capture: empty while a device delivers.
  QString RecordStatus() const;
  // That text for the capture's reason to be silent ("sound server: ...",
  // "device lost: NAME", "device NAME: ..."), in Japanese with what to do.
  static QString SilentText(const QString& detail);

 signals:
  // Emitted on the capture thread; connect queued to reach the main thread.
  void RecordStatusChanged(const QString& text);

 private:
  void OnRecordState(TRecordDevice::State state, const std::string& detail);  // capture thread

  TChainControls FControls;
  TLiveEqualizer FLiveEq;
  TLiveEffectSlot FLiveAgc;
  TIIRCascader FSoundFilterIIR{TIIRFilterType::iftLPF, -1.0, 4};
  TIIRCascader FSubsonicFilterIIR{TIIRFilterType::iftHPF, 60.0 / 44100.0, 6};
  std::shared_ptr<TPushStream> FMasterOfSkype;
  TMixer FMixerOfSkype;
  TMixer FMixerOfLoopback;
  TMixer FMixerOfInternal;
  TMixer FMixerOfPads;
  std::unique_ptr<TOutputStream> FPlayback;
  std::shared_ptr<TPushStream> FEncodeBuffer;
  std::unique_ptr<TRecordChain> FChain;
  std::vector<TRecordDeviceInfo> FDevices;
  std::unique_ptr<TRecordDevice> FRecording;
  mutable std::mutex FStatusLock;
  QString FStatus;  // guarded by FStatusLock
};
