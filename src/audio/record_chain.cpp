#include "audio/record_chain.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// out = Round((live·gl + internal·gi + call·gc + vmix·gv + pads)·gm), clamped
// (the pads come at their own level). Two samples at a time with the same
// double operations in the same order (no fusing), so the samples are those
// of the plain loop.
void MixMaster(const int16_t* live, const int16_t* internal, const int16_t* call, const int16_t* vmix,
               const int16_t* pads, int16_t* out, size_t n, const TChainGains& g) {
  size_t i = 0;
#if defined(__SSE2__)
  const __m128d gl = _mm_set1_pd(g.Live), gi = _mm_set1_pd(g.Internal), gc = _mm_set1_pd(g.Call),
                gv = _mm_set1_pd(g.VMix), gm = _mm_set1_pd(g.Master);
  const __m128d lo = _mm_set1_pd(-32768.0), hi = _mm_set1_pd(32767.0);
  auto two = [](const int16_t* p) {
    const __m128i v = _mm_cvtsi32_si128(*reinterpret_cast<const int32_t*>(p));
    return _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
  };
  for (; i + 2 <= n; i += 2) {
    __m128d sum = _mm_mul_pd(two(live + i), gl);
    sum = _mm_add_pd(sum, _mm_mul_pd(two(internal + i), gi));
    sum = _mm_add_pd(sum, _mm_mul_pd(two(call + i), gc));
    sum = _mm_add_pd(sum, _mm_mul_pd(two(vmix + i), gv));
    sum = _mm_add_pd(sum, two(pads + i));
    const __m128d v = _mm_min_pd(_mm_max_pd(_mm_mul_pd(sum, gm), lo), hi);
    const __m128i w = _mm_packs_epi32(_mm_cvtpd_epi32(v), _mm_setzero_si128());
    *reinterpret_cast<int32_t*>(out + i) = _mm_cvtsi128_si32(w);
  }
#endif
  for (; i < n; ++i) {
    const double sum =
        live[i] * g.Live + internal[i] * g.Internal + call[i] * g.Call + vmix[i] * g.VMix + pads[i];
    out[i] = RoundToSample(sum * g.Master);
  }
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
    // Only the sources' buffers need zeros; the others are written whole.
    for (auto* v : {&FInternal, &FCall, &FVMix, &FPads}) v->assign(samples + 1, 0);
    for (auto* v : {&FLive, &FMonitor, &FMaster}) {
      v->resize(samples + 1);
      v->back() = 0;  // the odd byte of an odd length reads as silence
    }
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

    if (g.MasterMuted)
      std::fill(FMaster.begin(), FMaster.begin() + samples, 0);
    else
      MixMaster(FLive.data(), FInternal.data(), FCall.data(), FVMix.data(), FPads.data(), FMaster.data(), samples, g);
    if (FSoundFilter.Tag() > 0) FSoundFilter.Processing(FMaster.data(), frames);
    {
      int peak = 0;
      if (!g.MasterMuted)
        for (size_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(static_cast<int>(FMaster[i])));
      // Lock-free maximum with the reader's exchange; never waits.
      int seen = FMasterPeak.load(std::memory_order_relaxed);
      while (peak > seen && !FMasterPeak.compare_exchange_weak(seen, peak, std::memory_order_relaxed)) {
      }
    }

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
