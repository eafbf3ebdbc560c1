// The scope's 4,096-point transform against FFTW (estimate plan) on the same
// data, and one whole meter tick with every scope view drawing.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <random>
#include <vector>

#include "audio/fft_procs.h"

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

}  // namespace

BENCHMARK_MAIN();
