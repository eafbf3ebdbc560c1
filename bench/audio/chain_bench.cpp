// One 100 ms block through the processing chain with all four sources, the
// subsonic filter and the master low-pass on, against a plain per-sample gain
// loop over the same block; the six-section cascade and the equaliser alone.
// The mixers alone show the resampler's share. Prints the ratios of the run
// at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "audio/engine/mixer.h"
#include "audio/engine/peaking_equalizer.h"
#include "audio/engine/push_stream.h"
#include "audio/iir_cascader.h"
#include "audio/record_chain.h"
#include "audio/sample_math.h"

namespace {

constexpr size_t kFrames = 4410;

std::vector<int16_t> Noise(size_t samples, unsigned seed) {
  std::vector<int16_t> v(samples);
  for (auto& s : v) {
    seed = seed * 1103515245u + 12345u;
    s = static_cast<int16_t>((seed >> 16) % 20000) - 10000;
  }
  return v;
}

void PlainGainLoop(benchmark::State& state) {
  const auto in = Noise(kFrames * 2, 1);
  std::vector<int16_t> out(in.size());
  const double gain = 0.7;
  for (auto _ : state) {
    for (size_t i = 0; i < in.size(); ++i) out[i] = RoundToSample(in[i] * gain);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PlainGainLoop);

void RecordProcAllSources(benchmark::State& state) {
  TChainControls controls;
  controls.SpeedSubsonic = true;
  controls.CheckLimitter = true;
  controls.CheckGate = true;
  TIIRCascader subsonic(TIIRFilterType::iftHPF, 60.0 / 44100.0, 6);
  subsonic.Ready();
  TIIRCascader lowpass(TIIRFilterType::iftLPF, 8481.0 / 44100.0, 4);
  lowpass.Ready();
  lowpass.SetTag(1);
  auto internal = std::make_shared<TPushStream>(44100, 2);
  auto call = std::make_shared<TPushStream>(16000, 1);
  auto vmix = std::make_shared<TPushStream>(48000, 2);
  TMixer mixInternal, mixCall, mixVMix;
  mixInternal.AddChannel(internal);
  mixCall.AddChannel(call);
  mixVMix.AddChannel(vmix);
  TRecordChain chain(controls, subsonic, lowpass, {&mixInternal, &mixCall, &mixVMix, nullptr});
  const auto live = Noise(kFrames * 2, 2), a = Noise(kFrames * 2, 3), b = Noise(1600, 4), c = Noise(9600, 5);
  for (auto _ : state) {
    state.PauseTiming();
    internal->PutData(a.data(), a.size() * 2);
    call->PutData(b.data(), b.size() * 2);
    vmix->PutData(c.data(), c.size() * 2);
    state.ResumeTiming();
    chain.RecordProc(live.data(), live.size() * 2);
  }
}
BENCHMARK(RecordProcAllSources);

// The three sources' mixers alone (FFmpeg's resampler for the call and the
// virtual mix): the share of the chain that is not our own arithmetic.
void SourcesResampled(benchmark::State& state) {
  auto internal = std::make_shared<TPushStream>(44100, 2);
  auto call = std::make_shared<TPushStream>(16000, 1);
  auto vmix = std::make_shared<TPushStream>(48000, 2);
  TMixer mixInternal, mixCall, mixVMix;
  mixInternal.AddChannel(internal);
  mixCall.AddChannel(call);
  mixVMix.AddChannel(vmix);
  const auto a = Noise(kFrames * 2, 3), b = Noise(1600, 4), c = Noise(9600, 5);
  std::vector<int16_t> out(kFrames * 2);
  for (auto _ : state) {
    state.PauseTiming();
    internal->PutData(a.data(), a.size() * 2);
    call->PutData(b.data(), b.size() * 2);
    vmix->PutData(c.data(), c.size() * 2);
    state.ResumeTiming();
    for (TMixer* m : {&mixInternal, &mixCall, &mixVMix}) m->GetData(out.data(), out.size() * 2);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(SourcesResampled);

void SubsonicCascade(benchmark::State& state) {
  TIIRCascader subsonic(TIIRFilterType::iftHPF, 60.0 / 44100.0, 6);
  subsonic.Ready();
  auto block = Noise(kFrames * 2, 6);
  for (auto _ : state) {
    subsonic.Processing(block.data(), kFrames);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(SubsonicCascade);

void Equalizer(benchmark::State& state) {
  const double centres[10] = {32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};
  TPeakingEqualizer eq;
  for (int i = 0; i < 10; ++i) eq.SetBand(i, centres[i], 2.5, 0, (i % 2 ? 6 : -6));
  auto block = Noise(kFrames * 2, 7);
  for (auto _ : state) {
    eq.Process(block.data(), kFrames);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(Equalizer);

// Keeps each benchmark's time per block so that the ratios come from this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration) seconds[r.benchmark_name()] = r.GetAdjustedCPUTime() * 1e-9;
    ConsoleReporter::ReportRuns(runs);
  }
  // CPU time per block (the default unit is ns): the machine is shared, so wall
  // time would measure the neighbours too.
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double block = 0.1;  // seconds of sound per block
  auto& s = reporter.seconds;
  auto show = [&](const char* name, const char* what) {
    if (s.count(name)) std::printf("%-22s %8.0fx real time  %s\n", name, block / s[name], what);
  };
  std::printf("\n");
  show("RecordProcAllSources", "(target >= 1000x)");
  show("SourcesResampled", "(the mixers alone, part of the chain)");
  show("SubsonicCascade", "");
  show("Equalizer", "");
  show("PlainGainLoop", "");
  if (s.count("RecordProcAllSources") && s.count("PlainGainLoop"))
    std::printf("chain / plain gain loop: %.1fx  (target <= 8x)\n", s["RecordProcAllSources"] / s["PlainGainLoop"]);
  return 0;
}
