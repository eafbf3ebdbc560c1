#pragma once
// The processing chain run once for every captured block: mixes the live input
// with the internal player, call audio and virtual mix, applies the volumes,
// mutes, subsonic filter, limiter and gate, and produces the master signal.
// The sound pads are added to the master signal at their own level (the
// disc jockey hears them on the output device, not through the monitor).
// Copies go to the main-thread sink for the meters, gathered into batches of
// about 100 ms and only for views that exist; while on air the master signal
// goes to the encoder and the WAVE file at once, block by block.
//
// RecordProc runs on the capture thread only. It reads controls from
// TChainControls (atomics), never from widgets, and never waits on the main
// thread: the sink only queues, the PCM sinks never block. Everything else is
// called on the main thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/chain_controls.h"
#include "audio/iir_cascader.h"
#include "audio/meter_batch.h"

class TMixer;
class TPcmSink;
class TSinkPort;

struct TChainChannels {  // not owned; any may be null
  TMixer* MixerOfInternal = nullptr;
  TMixer* MixerOfSkype = nullptr;
  TMixer* MixerOfLoopback = nullptr;
  TPcmSink* Playback = nullptr;  // the disc jockey's monitor of the internal player
  TMixer* MixerOfPads = nullptr;  // the sound pads, added at their own level
};

class TRecordChain {
 public:
  TRecordChain(const TChainControls& controls, TIIRCascader& subsonic, TIIRCascader& soundFilter,
               TChainChannels channels);

  // Capture thread. Always returns true: recording goes on.
  bool RecordProc(const int16_t* buffer, size_t length);

  // The copies for the views go out in batches of this size (100 ms).
  static constexpr size_t kMeterBatchBytes = 17640;

  // The sink for meter copies; null = none (nothing posted).
  void SetSink(TSinkPort* sink) { FSink.store(sink); }
  // Whether any view shows meters or the scope (false in a run without a
  // window): without them the master and source copies are not made at all.
  void SetMeterViews(bool on) { FMeterViews.store(on); }
  // The Internal page's visibility: its three source meters get copies only
  // while it shows. Unset = always. Set before the first block.
  void UseInternalShowing(const std::atomic<bool>& showing) { FInternalShowing = &showing; }
  // The batch size for the views' copies (1 = every block on its own). Set
  // before the first block.
  void SetMeterBatchBytes(size_t bytes);
  // While connected: the encoder input and, optionally, the WAVE file.
  void SetOnAirSinks(std::shared_ptr<TPcmSink> encoder, std::shared_ptr<TPcmSink> wave);
  void ClearOnAirSinks() { SetOnAirSinks(nullptr, nullptr); }
  // Set once exit is confirmed: from then on blocks are ignored.
  void SetStreamEndSign() { FStreamEndSign.store(true); }
  bool StreamEndSign() const { return FStreamEndSign.load(); }
  // A new recording device starts on a new thread, whose priority is raised anew.
  void ClearThreadPriorityFlag() { FThreadPriorityFlag.store(false); }

  // Blocks processed whose end-of-block message the sink has not handled yet.
  std::atomic<int32_t>& SyncCounter() { return *FSyncCounter; }
  // Counts into the owner's counter (the one the sink decrements) instead of
  // our own. Set before the first block.
  void UseSyncCounter(std::atomic<int32_t>& counter) { FSyncCounter = &counter; }
  // Peak absolute live sample of the last block while the Tool page shows.
  double AboutMax() const { return FAboutMax.load(); }
  // Any thread: the loudest master sample (absolute) since the last call, and
  // back to 0. Kept for every block, so the silence watch sees each one.
  int TakeMasterPeak() { return FMasterPeak.exchange(0); }

 private:
  struct TOnAir {
    std::shared_ptr<TPcmSink> encoder, wave;
  };
  // Capture thread: adds the block to `batch` and posts a full batch.
  void Batch(TSinkPort* sink, TMeterBatch& batch, bool wanted, uint32_t message, const std::vector<int16_t>& buffer,
             size_t length, bool& posted);

  const TChainControls& FControls;
  TIIRCascader& FSubsonic;
  TIIRCascader& FSoundFilter;
  const TChainChannels FChannels;
  std::atomic<TSinkPort*> FSink{nullptr};
  std::atomic<std::shared_ptr<const TOnAir>> FOnAir;
  std::atomic<bool> FStreamEndSign{false};
  std::atomic<bool> FThreadPriorityFlag{false};
  std::atomic<int32_t> FOwnSyncCounter{0};
  std::atomic<int32_t>* FSyncCounter = &FOwnSyncCounter;
  std::atomic<double> FAboutMax{0.0};
  std::atomic<int> FMasterPeak{0};
  std::atomic<bool> FMeterViews{true};
  const std::atomic<bool>* FInternalShowing = nullptr;
  // Capture thread only: the views' copies on their way to the sink.
  TMeterBatch FLiveBatch{kMeterBatchBytes}, FCallBatch{kMeterBatchBytes}, FVMixBatch{kMeterBatchBytes},
      FMasterBatch{kMeterBatchBytes}, FWizardBatch{kMeterBatchBytes};
  // Work buffers, reused from block to block (capture thread only).
  std::vector<int16_t> FLive, FInternal, FCall, FVMix, FPads, FMonitor, FMaster;
};
