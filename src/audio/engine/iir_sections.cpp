#include "audio/engine/iir_sections.h"

#include <cmath>

#include "audio/engine/sample_clamp.h"

namespace {
// The one order of operations, each step rounded once (std::fma is exact
// before its one rounding on every machine). The new input enters last: the
// history terms are ready before it arrives from the section before.
inline double Section(double b0, double b1, double b2, double a1, double a2, double x, double x1, double x2,
                      double y1, double y2) {
  double t = b2 * x2;
  t = std::fma(b1, x1, t);
  t = std::fma(-a2, y2, t);
  t = std::fma(-a1, y1, t);
  return std::fma(b0, x, t);
}
}  // namespace

void RunIIRSectionsPlain(TIIRSection* const* sections, size_t count, int16_t* data, size_t frames) {
  for (size_t k = 0; k < count; ++k) {
    TIIRSection& f = *sections[k];
    for (size_t i = 0; i < frames; ++i) {
      for (int ch = 0; ch < 2; ++ch) {
        int16_t& s = data[i * 2 + ch];
        const double x = s;
        const double y = Section(f.b0, f.b1, f.b2, f.a1, f.a2, x, f.x1[ch], f.x2[ch], f.y1[ch], f.y2[ch]);
        f.x2[ch] = f.x1[ch];
        f.x1[ch] = x;
        f.y2[ch] = f.y1[ch];
        f.y1[ch] = y;
        s = ClampSample(y);
      }
    }
  }
}

#if defined(__x86_64__)
#include <immintrin.h>

namespace {

constexpr size_t kMaxPairs = 5;  // up to ten sections in one pass, all in registers

#pragma GCC push_options
#pragma GCC target("avx,fma")

// One pass of 2·V sections. Register j holds sections 2j (lanes 0, 1: left,
// right) and 2j + 1 (lanes 2, 3). At step t section k works on frame t − 2k
// with what section k − 1 gave at step t − 2, so the sections of one step do
// not wait on each other, and a register's two sections wait on each other
// only every second step (one step would leave the processor idle for most of
// the way from a section's input through its rounding to the next section).
// The steps at both ends leave the sections that have no frame in this
// buffer untouched.
template <size_t V>
__attribute__((always_inline)) inline void RunPairs(TIIRSection* const* s, int16_t* data, size_t frames) {
  constexpr size_t n = 2 * V, skew = 2;
  __m256d b0[V], b1[V], b2[V], a1[V], a2[V], x1[V], x2[V], y1[V], y2[V];
  __m256d out1[V], out2[V];  // the outputs of the last step and the one before
  auto quad = [&](size_t j, auto get) {
    return _mm256_setr_pd(get(*s[2 * j], 0), get(*s[2 * j], 1), get(*s[2 * j + 1], 0), get(*s[2 * j + 1], 1));
  };
  for (size_t j = 0; j < V; ++j) {
    b0[j] = quad(j, [](const TIIRSection& q, int) { return q.b0; });
    b1[j] = quad(j, [](const TIIRSection& q, int) { return q.b1; });
    b2[j] = quad(j, [](const TIIRSection& q, int) { return q.b2; });
    a1[j] = quad(j, [](const TIIRSection& q, int) { return q.a1; });
    a2[j] = quad(j, [](const TIIRSection& q, int) { return q.a2; });
    x1[j] = quad(j, [](const TIIRSection& q, int c) { return q.x1[c]; });
    x2[j] = quad(j, [](const TIIRSection& q, int c) { return q.x2[c]; });
    y1[j] = quad(j, [](const TIIRSection& q, int c) { return q.y1[c]; });
    y2[j] = quad(j, [](const TIIRSection& q, int c) { return q.y2[c]; });
    out1[j] = out2[j] = _mm256_setzero_pd();
  }
  const __m256d lo = _mm256_set1_pd(-32768.0), hi = _mm256_set1_pd(32767.0);
  auto load = [&](size_t f) __attribute__((always_inline)) {
    const __m128i pair = _mm_cvtsi32_si128(*reinterpret_cast<const int32_t*>(data + f * 2));
    return _mm_cvtepi32_pd(_mm_srai_epi32(_mm_unpacklo_epi16(pair, pair), 16));
  };
  auto store = [&](size_t f, __m128d v) __attribute__((always_inline)) {
    const __m128i w = _mm_packs_epi32(_mm_cvtpd_epi32(v), _mm_setzero_si128());
    *reinterpret_cast<int32_t*>(data + f * 2) = _mm_cvtsi128_si32(w);
  };
  // One step for all sections; `keep` has all bits set in the lanes of the
  // sections that must not move (only at the ends of the buffer).
  auto step = [&](size_t t, const __m256d* keep) __attribute__((always_inline)) {
    __m256d in[V];
    in[0] = _mm256_insertf128_pd(_mm256_castpd128_pd256(t < frames ? load(t) : _mm_setzero_pd()),
                                 _mm256_castpd256_pd128(out2[0]), 1);
#pragma GCC unroll 8
    for (size_t j = 1; j < V; ++j) in[j] = _mm256_permute2f128_pd(out2[j - 1], out2[j], 0x21);
#pragma GCC unroll 8
    for (size_t j = 0; j < V; ++j) {
      __m256d y = _mm256_mul_pd(b2[j], x2[j]);
      y = _mm256_fmadd_pd(b1[j], x1[j], y);
      y = _mm256_fnmadd_pd(a2[j], y2[j], y);
      y = _mm256_fnmadd_pd(a1[j], y1[j], y);
      y = _mm256_fmadd_pd(b0[j], in[j], y);
      // Nearest, ties to even, then clamped (a NaN becomes the lower bound):
      // the bounds are whole numbers, so the order does not change a sample.
      out2[j] = out1[j];
      out1[j] = _mm256_min_pd(_mm256_max_pd(_mm256_round_pd(y, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC), lo), hi);
      if (keep) {
        x2[j] = _mm256_blendv_pd(x1[j], x2[j], keep[j]);
        x1[j] = _mm256_blendv_pd(in[j], x1[j], keep[j]);
        y2[j] = _mm256_blendv_pd(y1[j], y2[j], keep[j]);
        y1[j] = _mm256_blendv_pd(y, y1[j], keep[j]);
      } else {
        x2[j] = x1[j];
        x1[j] = in[j];
        y2[j] = y1[j];
        y1[j] = y;
      }
    }
    if (t >= skew * (n - 1)) store(t - skew * (n - 1), _mm256_extractf128_pd(out1[V - 1], 1));
  };
  auto edgeStep = [&](size_t t) {
    __m256d keep[V];
    for (size_t j = 0; j < V; ++j) {
      auto idle = [&](size_t k) { return t < skew * k || t - skew * k >= frames ? -1LL : 0LL; };
      const long long a = idle(2 * j), b = idle(2 * j + 1);
      keep[j] = _mm256_castsi256_pd(_mm256_setr_epi64x(a, a, b, b));
    }
    step(t, keep);
  };
  const size_t steps = frames + skew * (n - 1);
  const size_t fullFrom = skew * (n - 1), fullTo = frames;  // steps where every section has a frame
  size_t t = 0;
  for (; t < steps && (t < fullFrom || t >= fullTo); ++t) edgeStep(t);
  for (; t < fullTo; ++t) step(t, nullptr);
  for (; t < steps; ++t) edgeStep(t);

  for (size_t j = 0; j < V; ++j) {
    alignas(32) double v[4];
    auto put = [&](__m256d r, double (TIIRSection::*field)[2]) {
      _mm256_store_pd(v, r);
      (s[2 * j]->*field)[0] = v[0];
      (s[2 * j]->*field)[1] = v[1];
      (s[2 * j + 1]->*field)[0] = v[2];
      (s[2 * j + 1]->*field)[1] = v[3];
    };
    put(x1[j], &TIIRSection::x1);
    put(x2[j], &TIIRSection::x2);
    put(y1[j], &TIIRSection::y1);
    put(y2[j], &TIIRSection::y2);
  }
}

#pragma GCC pop_options

// Up to ten sections; an odd count gets a pass-through section (y = x exactly).
// The same code twice: with AVX-512's 32 registers the history of all ten
// sections stays in registers.
#define TV_IIR_PASS(name, isa)                                                                \
  __attribute__((target(isa))) void name(TIIRSection* const* sections, size_t count,      \
                                            int16_t* data, size_t frames) {                   \
    TIIRSection through;                                                                      \
    TIIRSection* s[2 * kMaxPairs];                                                            \
    for (size_t k = 0; k < count; ++k) s[k] = sections[k];                                    \
    if (count % 2) s[count] = &through;                                                       \
    switch ((count + 1) / 2) {                                                                \
      case 1: return RunPairs<1>(s, data, frames);                                            \
      case 2: return RunPairs<2>(s, data, frames);                                            \
      case 3: return RunPairs<3>(s, data, frames);                                            \
      case 4: return RunPairs<4>(s, data, frames);                                            \
      case 5: return RunPairs<5>(s, data, frames);                                            \
    }                                                                                         \
  }
TV_IIR_PASS(RunPassAvx, "avx,fma")
TV_IIR_PASS(RunPassAvx512, "avx512f,avx512vl,fma")
#undef TV_IIR_PASS

using TPass = void (*)(TIIRSection* const*, size_t, int16_t*, size_t);
const TPass kPass = []() -> TPass {
  __builtin_cpu_init();  // may run before the run-time's own initialisers
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma"))
    return RunPassAvx512;
  if (__builtin_cpu_supports("avx") && __builtin_cpu_supports("fma")) return RunPassAvx;
  return nullptr;
}();

}  // namespace

void RunIIRSections(TIIRSection* const* sections, size_t count, int16_t* data, size_t frames) {
  if (!kPass) return RunIIRSectionsPlain(sections, count, data, frames);
  for (size_t from = 0; from < count; from += 2 * kMaxPairs) {
    const size_t n = count - from < 2 * kMaxPairs ? count - from : 2 * kMaxPairs;
    kPass(sections + from, n, data, frames);
  }
}
#else
void RunIIRSections(TIIRSection* const* sections, size_t count, int16_t* data, size_t frames) {
  RunIIRSectionsPlain(sections, count, data, frames);
}
#endif
