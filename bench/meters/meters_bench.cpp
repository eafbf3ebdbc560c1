// The scope's 4,096-point transform against FFTW (estimate plan) on the same
// data, and one whole meter tick with every scope view drawing.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <string>
#include <cstring>
#include <random>
#include <vector>

#include "audio/fft_procs.h"
#include "audio/meter_tick.h"
#include "audio/ui/form_graph.h"
#include "audio/ui/gauge_presets.h"
#include "audio/ui/meter_board.h"
#include "audio/ui/music_gauge.h"

namespace {

constexpr int kN = 4096;

std::vector<double> Noise(unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-32768.0, 32767.0);
  std::vector<double> v(kN);
  for (double& x : v) x = d(gen);
  return v;
}

void BM_SplitRadix4096(benchmark::State& state) {
  const std::vector<double> srcRe = Noise(1), srcIm = Noise(2);
  std::vector<double> re(kN), im(kN);
  for (auto _ : state) {
    re = srcRe;
    im = srcIm;
    SplitRadixFFT(kN, re.data(), im.data());
    benchmark::DoNotOptimize(re.data());
  }
}
BENCHMARK(BM_SplitRadix4096);

// Reference: FFTW on split real/imaginary arrays, as our routine works.
void BM_FftwEstimate4096(benchmark::State& state) {
  const std::vector<double> srcRe = Noise(1), srcIm = Noise(2);
  double* re = fftw_alloc_real(kN);
  double* im = fftw_alloc_real(kN);
  fftw_iodim dim{kN, 1, 1};
  fftw_plan plan = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, re, im, re, im, FFTW_ESTIMATE);
  for (auto _ : state) {
    std::copy(srcRe.begin(), srcRe.end(), re);
    std::copy(srcIm.begin(), srcIm.end(), im);
    fftw_execute_split_dft(plan, re, im, re, im);
    benchmark::DoNotOptimize(re);
  }
  fftw_destroy_plan(plan);
  fftw_free(re);
  fftw_free(im);
}
BENCHMARK(BM_FftwEstimate4096);

// Reference: FFTW's usual interleaved layout.
void BM_FftwEstimateInterleaved4096(benchmark::State& state) {
  const std::vector<double> srcRe = Noise(1), srcIm = Noise(2);
  fftw_complex* buf = fftw_alloc_complex(kN);
  fftw_plan plan = fftw_plan_dft_1d(kN, buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
  for (auto _ : state) {
    for (int i = 0; i < kN; ++i) {
      buf[i][0] = srcRe[i];
      buf[i][1] = srcIm[i];
    }
    fftw_execute(plan);
    benchmark::DoNotOptimize(buf);
  }
  fftw_destroy_plan(plan);
  fftw_free(buf);
}
BENCHMARK(BM_FftwEstimateInterleaved4096);

// One meter tick on a shown scope page with all three views on, from two
// queued capture blocks to the drawn canvases and main meters.
void BM_MeterTickAllViews(benchmark::State& state) {
  TFormGraph graph;
  graph.resize(720, 520);
  graph.show();
  TMusicGauge g1, g2;
  SetupMainMeter(&g1);
  SetupMainMeter(&g2);
  g1.resize(16, 300);
  g2.resize(16, 300);
  g1.show();
  g2.show();
  QApplication::processEvents();
  TMeterBoard board;
  board.FormGraph = &graph;
  board.MusicGauge1 = &g1;
  board.MusicGauge2 = &g2;
  QByteArray block(17640, '\0');
  for (int i = 0; i < 4410; ++i) {
    const double t = i / 44100.0;
    const int16_t l = static_cast<int16_t>(14000 * std::sin(2 * M_PI * 440 * t) + 6000 * std::sin(2 * M_PI * 3000 * t));
    const int16_t r = static_cast<int16_t>(14000 * std::cos(2 * M_PI * 440 * t));
    std::memcpy(block.data() + 4 * i, &l, 2);
    std::memcpy(block.data() + 4 * i + 2, &r, 2);
  }
  TMeterTick tick;
  TMeterQueue queue;
  for (auto _ : state) {
    queue.push_back(block);
    queue.push_back(block);
    if (!tick.Timer1Timer(queue, {}, board)) state.SkipWithError("tick skipped");
    queue.clear();
  }
}
BENCHMARK(BM_MeterTickAllViews)->Unit(benchmark::kMillisecond);

// The thread's CPU seconds for `reps` transforms (copy in + transform).
template <typename Body>
double CpuSeconds(int reps, Body body) {
  timespec a{}, b{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
  for (int i = 0; i < reps; ++i) body();
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
  return (b.tv_sec - a.tv_sec) + (b.tv_nsec - a.tv_nsec) * 1e-9;
}

// Ours against FFTW's estimate plan (split and interleaved layouts) in rounds
// that alternate the three back to back, so that the machine's load weighs on
// each alike; prints each round's ratios and their medians (below 1: ours is
// faster).
void CompareFftRounds(int rounds) {
  const std::vector<double> srcRe = Noise(1), srcIm = Noise(2);
  std::vector<double> re(kN), im(kN);
  double* sr = fftw_alloc_real(kN);
  double* si = fftw_alloc_real(kN);
  fftw_complex* buf = fftw_alloc_complex(kN);
  fftw_iodim dim{kN, 1, 1};
  fftw_plan split = fftw_plan_guru_split_dft(1, &dim, 0, nullptr, sr, si, sr, si, FFTW_ESTIMATE);
  fftw_plan inter = fftw_plan_dft_1d(kN, buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
  constexpr int kReps = 300;
  std::vector<double> toSplit, toInter;
  for (int r = 0; r < rounds; ++r) {
    const double ours = CpuSeconds(kReps, [&] {
      re = srcRe;
      im = srcIm;
      SplitRadixFFT(kN, re.data(), im.data());
      benchmark::DoNotOptimize(re.data());
    });
    const double fs = CpuSeconds(kReps, [&] {
      std::copy(srcRe.begin(), srcRe.end(), sr);
      std::copy(srcIm.begin(), srcIm.end(), si);
      fftw_execute_split_dft(split, sr, si, sr, si);
      benchmark::DoNotOptimize(sr);
    });
    const double fi = CpuSeconds(kReps, [&] {
      for (int i = 0; i < kN; ++i) {
        buf[i][0] = srcRe[i];
        buf[i][1] = srcIm[i];
      }
      fftw_execute(inter);
      benchmark::DoNotOptimize(buf);
    });
    toSplit.push_back(ours / fs);
    toInter.push_back(ours / fi);
    std::printf("round %d: ours %.1f us, FFTW split %.1f us, interleaved %.1f us: %.2f / %.2f\n", r + 1,
                ours / kReps * 1e6, fs / kReps * 1e6, fi / kReps * 1e6, toSplit.back(), toInter.back());
  }
  fftw_destroy_plan(split);
  fftw_destroy_plan(inter);
  fftw_free(sr);
  fftw_free(si);
  fftw_free(buf);
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  std::printf("FFT 4096, ours / FFTW estimate: split %.2f, interleaved %.2f (median of %d rounds; target <= 1.0)\n",
              median(toSplit), median(toInter), rounds);
}

// Keeps each benchmark's CPU time per iteration (per repetition) so that the
// ratios come from this run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs)
      if (r.run_type == Run::RT_Iteration) seconds[r.run_name.function_name].push_back(r.GetAdjustedCPUTime());
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, std::vector<double>> seconds;
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (const char* rounds = std::getenv("FFT_ROUNDS")) CompareFftRounds(std::max(1, std::atoi(rounds)));
  // Ours against FFTW's estimate plan, split and interleaved layouts: per
  // repetition (--benchmark_repetitions=N) and the median of the per-repetition
  // medians. Below 1: ours is faster.
  auto& s = reporter.seconds;
  const auto& ours = s["BM_SplitRadix4096"];
  for (const char* ref : {"BM_FftwEstimate4096", "BM_FftwEstimateInterleaved4096"}) {
    const auto& theirs = s[ref];
    if (ours.empty() || theirs.size() != ours.size()) continue;
    std::vector<double> ratios;
    std::printf("FFT 4096, ours / %s:", ref + 3);
    for (size_t i = 0; i < ours.size(); ++i) {
      ratios.push_back(ours[i] / theirs[i]);
      std::printf(" %.2f", ratios.back());
    }
    std::printf("  median %.2f  (target <= 1.0)\n", Median(ratios));
  }
  return 0;
}
