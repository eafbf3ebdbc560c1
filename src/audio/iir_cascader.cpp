#include "audio/iir_cascader.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

TIIRCascader::TIIRCascader(TIIRFilterType type, double fc1, unsigned blocks)
    : FBlocks(blocks), Ffc1(fc1), FFilterType(type) {}

void TIIRCascader::Ready() {
  IIRs.clear();
  for (unsigned i = 0; i < FBlocks; ++i) {
    auto section = std::make_unique<TIIRFilter>(FFilterType, Ffc1, Ffc2);
    section->Ready();
    IIRs.push_back(std::move(section));
  }
}

void TIIRCascader::Processing(int16_t* data, size_t frames) {
  size_t f = 0;
  // The first frames after Ready go the plain way, section by section, until
  // every section computes; from then on the fused loop gives the same samples.
  auto allWarm = [this] {
    return std::all_of(IIRs.begin(), IIRs.end(), [](const auto& s) { return s->Warm(); });
  };
  while (f < frames && !allWarm()) {
    for (auto& section : IIRs) section->Processing(data + f * 2, 1);
    ++f;
  }
  if (f < frames) ProcessingFused(data + f * 2, frames - f);
}

#if defined(__SSE2__)
// All sections for one frame before the next, left and right side by side in
// one register, history kept in registers for the whole buffer. Each section
// still rounds (ties to even) and clamps to 16 bits exactly as it does alone,
// and the arithmetic runs in the same order, so the samples are identical.
void TIIRCascader::ProcessingFused(int16_t* data, size_t frames) {
  constexpr size_t kMax = 16;
  const size_t n = IIRs.size();
  if (n == 0) return;
  if (n > kMax) {
    for (auto& section : IIRs) section->Processing(data, frames);
    return;
  }
  __m128d b0[kMax], b1[kMax], b2[kMax], a1[kMax], a2[kMax];
  __m128d x0[kMax], x1[kMax], x2[kMax], y0[kMax], y1[kMax], y2[kMax];
  for (size_t k = 0; k < n; ++k) {
    const TIIRFilter& s = *IIRs[k];
    b0[k] = _mm_set1_pd(s.b[0]);
    b1[k] = _mm_set1_pd(s.b[1]);
    b2[k] = _mm_set1_pd(s.b[2]);
    a1[k] = _mm_set1_pd(s.a[1]);
    a2[k] = _mm_set1_pd(s.a[2]);
    x0[k] = _mm_set_pd(s.inp[1][0], s.inp[0][0]);
    x1[k] = _mm_set_pd(s.inp[1][1], s.inp[0][1]);
    x2[k] = _mm_set_pd(s.inp[1][2], s.inp[0][2]);
    y0[k] = _mm_set_pd(s.oup[1][0], s.oup[0][0]);
    y1[k] = _mm_set_pd(s.oup[1][1], s.oup[0][1]);
    y2[k] = _mm_set_pd(s.oup[1][2], s.oup[0][2]);
  }
  const __m128d scaleIn = _mm_set1_pd(1.0 / 32768.0), scaleOut = _mm_set1_pd(32768.0);
  const __m128d lo = _mm_set1_pd(-32768.0), hi = _mm_set1_pd(32767.0);
  // One section on one frame: takes the input sample pair, returns its output.
  auto stage = [&](size_t k, __m128d v) {
    x2[k] = x1[k];
    x1[k] = x0[k];
    x0[k] = _mm_mul_pd(v, scaleIn);
    __m128d y = _mm_add_pd(_mm_mul_pd(b0[k], x0[k]), _mm_mul_pd(b1[k], x1[k]));
    y = _mm_add_pd(y, _mm_mul_pd(b2[k], x2[k]));
    y = _mm_sub_pd(y, _mm_mul_pd(a1[k], y0[k]));
    y = _mm_sub_pd(y, _mm_mul_pd(a2[k], y1[k]));
    y2[k] = y1[k];
    y1[k] = y0[k];
    y0[k] = y;
    const __m128d clamped = _mm_min_pd(_mm_max_pd(_mm_mul_pd(y, scaleOut), lo), hi);
    return _mm_cvtepi32_pd(_mm_cvtpd_epi32(clamped));  // nearest, ties to even
  };
  auto load = [&](size_t f) {
    const __m128i pair = _mm_cvtsi32_si128(*reinterpret_cast<const int32_t*>(data + f * 2));
    return _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(pair, pair), 16));
  };
  auto store = [&](size_t f, __m128d v) {
    const __m128i out = _mm_cvtpd_epi32(v);
    data[f * 2] = static_cast<int16_t>(_mm_cvtsi128_si32(out));
    data[f * 2 + 1] = static_cast<int16_t>(_mm_cvtsi128_si32(_mm_srli_si128(out, 4)));
  };
  // Skewed: at step t section k works on frame t - k with what section k - 1
  // produced at step t - 1, so the sections of one step do not wait on each
  // other. Going from the last section down keeps carry[k - 1] from the
  // previous step until section k has read it.
  __m128d carry[kMax];
  const size_t steps = frames + n - 1;
  for (size_t t = 0; t < steps; ++t) {
    const bool full = t >= n - 1 && t < frames;
    for (size_t k = n; k-- > 0;) {
      if (!full && (t < k || t - k >= frames)) continue;
      carry[k] = stage(k, k == 0 ? load(t) : carry[k - 1]);
    }
    if (t >= n - 1) store(t - (n - 1), carry[n - 1]);
  }
  for (size_t k = 0; k < n; ++k) {
    TIIRFilter& s = *IIRs[k];
    double tmp[2];
    auto put = [&](__m128d r, std::array<std::array<double, 3>, 2>& h, int slot) {
      _mm_storeu_pd(tmp, r);
      h[0][slot] = tmp[0];
      h[1][slot] = tmp[1];
    };
    put(x0[k], s.inp, 0);
    put(x1[k], s.inp, 1);
    put(x2[k], s.inp, 2);
    put(y0[k], s.oup, 0);
    put(y1[k], s.oup, 1);
    put(y2[k], s.oup, 2);
  }
}
#else
void TIIRCascader::ProcessingFused(int16_t* data, size_t frames) {
  for (auto& section : IIRs) section->Processing(data, frames);
}
#endif
