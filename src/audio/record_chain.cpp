#include "audio/record_chain.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

#include "audio/chain_gains.h"
#include "audio/engine/mixer.h"
#include "audio/engine/thread_priority.h"
#include "audio/sample_math.h"
#include "encode/pcm_sink.h"
#include "encode/sink_port.h"

namespace {
void Scale(const int16_t* in, int16_t* out, size_t n, double gain) {
  for (size_t i = 0; i < n; ++i) out[i] = RoundToSample(in[i] * gain);
}
}  // namespace

TRecordChain::TRecordChain(const TChainControls& controls, TIIRCascader& subsonic, TIIRCascader& soundFilter,
                           TChainChannels channels)
    : FControls(controls),
      FSubsonic(subsonic),
      FSoundFilter(soundFilter),
      FChannels(channels),
      FOnAir(std::make_shared<const TOnAir>()) {}

void TRecordChain::SetOnAirSinks(std::shared_ptr<TPcmSink> encoder, std::shared_ptr<TPcmSink> wave) {
  FOnAir.store(std::make_shared<const TOnAir>(TOnAir{std::move(encoder), std::move(wave)}));
}

void TRecordChain::SetMeterBatchBytes(size_t bytes) {
  for (auto* b : {&FLiveBatch, &FCallBatch, &FVMixBatch, &FMasterBatch, &FWizardBatch}) b->SetBytes(bytes);
}

void TRecordChain::Batch(TSinkPort* sink, TMeterBatch& batch, bool wanted, uint32_t message,
                         const std::vector<int16_t>& buffer, size_t length, bool& posted) {
  if (!sink || !wanted) {
    batch.Clear();
    return;
  }
  QByteArray full;
  if (!batch.Add(buffer.data(), length, full)) return;
  // Counted before the first post of the block: the countdown posted after the
  // last one tells shutdown that every message of this block was handled.
  if (!posted) FSyncCounter->fetch_add(1);
  posted = true;
  sink->Post(message, std::move(full));
}

bool TRecordChain::RecordProc(const int16_t* buffer, size_t length) {
  if (FStreamEndSign.load()) return true;
  try {
    if (!FThreadPriorityFlag.load()) FThreadPriorityFlag.store(RaiseCurrentThreadPriority());

    const TChainSettings s = FControls.Snapshot();
    const TChainGains g = TChainGains::From(s);
    const size_t samples = length / 2;
    const size_t frames = length / 4;
    for (auto* v : {&FLive, &FInternal, &FCall, &FVMix, &FPads, &FMonitor, &FMaster}) v->assign(samples + 1, 0);
    std::memcpy(FLive.data(), buffer, samples * 2);

    // Whatever a mixer cannot deliver stays silent: the buffers start zeroed.
    if (FChannels.MixerOfInternal) FChannels.MixerOfInternal->GetData(FInternal.data(), samples * 2);
    if (FChannels.MixerOfSkype) FChannels.MixerOfSkype->GetData(FCall.data(), samples * 2);
    if (FChannels.MixerOfLoopback) FChannels.MixerOfLoopback->GetData(FVMix.data(), samples * 2);
    if (FChannels.MixerOfPads) FChannels.MixerOfPads->GetData(FPads.data(), samples * 2);

    if (s.SpeedSubsonic) FSubsonic.Processing(FLive.data(), frames);

    // The monitor level ignores the mute buttons. Only a playing player is
    // heard on the monitor, so the scaling is skipped otherwise.
    if (s.InternalPlaying && FChannels.Playback) {
      Scale(FInternal.data(), FMonitor.data(), samples, g.Monitor);
      FChannels.Playback->WritePcm(FMonitor.data(), samples * 2);
    }

    if (g.LimiterThreshold >= 0) {
      const int t = g.LimiterThreshold;
      for (size_t i = 0; i < samples; ++i) {
        int v = FLive[i];
        if (v > t) v = t;
        if (v < -t) v = -t;
        FLive[i] = static_cast<int16_t>(v);
      }
    }
    if (g.GateThreshold >= 0) {
      const int t = g.GateThreshold;
      const bool open = std::any_of(FLive.begin(), FLive.begin() + samples, [t](int v) { return v > t || v < -t; });
      if (!open) std::fill(FLive.begin(), FLive.begin() + samples, 0);
    }
    if (s.ToolPageShowing) {
      int peakL = 0, peakR = 0;
      for (size_t f = 0; f < frames; ++f) {
        peakL = std::max(peakL, std::abs(static_cast<int>(FLive[f * 2])));
        peakR = std::max(peakR, std::abs(static_cast<int>(FLive[f * 2 + 1])));
      }
      FAboutMax.store(std::max(peakL, peakR));
    }

    TSinkPort* const sink = FSink.load();
    bool posted = false;
    const bool views = FMeterViews.load();
    const bool internalMeters = views && (!FInternalShowing || FInternalShowing->load());
    Batch(sink, FLiveBatch, internalMeters, SinkMessage::LiveMeter, FLive, length, posted);
    Batch(sink, FCallBatch, internalMeters, SinkMessage::SkypeMeter, FCall, length, posted);
    Batch(sink, FVMixBatch, internalMeters, SinkMessage::VMixMeter, FVMix, length, posted);

    if (!g.MasterMuted) {
      for (size_t i = 0; i < samples; ++i) {
        const double sum =
            FLive[i] * g.Live + FInternal[i] * g.Internal + FCall[i] * g.Call + FVMix[i] * g.VMix + FPads[i];
        FMaster[i] = RoundToSample(sum * g.Master);
      }
    }
    if (FSoundFilter.Tag() > 0) FSoundFilter.Processing(FMaster.data(), frames);

    const auto onAir = FOnAir.load();
    if (onAir->encoder) {
      onAir->encoder->WritePcm(FMaster.data(), length);
      if (onAir->wave) onAir->wave->WritePcm(FMaster.data(), length);
    }

    Batch(sink, FMasterBatch, views, SinkMessage::MeterCopy, FMaster, length, posted);
    const auto& chosen = s.RadioLisaPlayer ? FInternal : s.RadioLisaLive ? FLive : FMaster;
    Batch(sink, FWizardBatch, s.WizardExists, SinkMessage::RecordingData, chosen, length, posted);
    if (posted) sink->Post(SinkMessage::SyncCountdown, QByteArray());
  } catch (...) {
    // Nothing may escape into the capture thread; the block is lost, not the chain.
  }
  return true;
}
