#include "audio/fft_procs.h"

// The butterfly loops run over contiguous arrays; let the compiler vectorise them.
#pragma GCC optimize("O3")

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

struct SwapPair {
  int a;
  int b;
};

// Tables for one power-of-two size.
struct Radix2Plan {
  int n = 0;
  std::vector<SwapPair> swaps;  // bit-reversal permutation as swaps
  // Split-radix stages n2 = n, n/2, ..., 4: twiddles j < n2/4 stored back to
  // back so that the innermost loop reads them contiguously.
  std::vector<double> c1, s1, c3, s3;
  std::vector<size_t> stageOffset;
  // cos/sin(2 pi k / n), k < n/2, for the inverse butterflies.
  std::vector<double> wc, ws;
};

// Tables for Bluestein's transform of a size that is not a power of two.
struct ChirpPlan {
  int n = 0;
  int m = 0;                 // power-of-two convolution size >= 2n - 1
  std::vector<double> wr, wi;  // e^(-j pi k^2 / n), k < n
  std::vector<double> br, bi;  // forward transform of the conjugate chirp
};

Radix2Plan MakeRadix2Plan(int n) {
  Radix2Plan p;
  p.n = n;
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  for (int i = 0; i < n; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    if (i < r) p.swaps.push_back({i, r});
  }
  for (int n2 = n; n2 >= 4; n2 >>= 1) {
    p.stageOffset.push_back(p.c1.size());
    const int n4 = n2 / 4;
    for (int j = 0; j < n4; ++j) {
      const double a = kTwoPi * j / n2;
      p.c1.push_back(std::cos(a));
      p.s1.push_back(std::sin(a));
      p.c3.push_back(std::cos(3.0 * a));
      p.s3.push_back(std::sin(3.0 * a));
    }
  }
  for (int k = 0; k < n / 2; ++k) {
    const double a = kTwoPi * k / n;
    p.wc.push_back(std::cos(a));
    p.ws.push_back(std::sin(a));
  }
  return p;
}

template <typename Plan, int Capacity>
class PlanCache {
 public:
  template <typename Make>
  const Plan& Get(int n, Make make) {
    for (size_t i = 0; i < FPlans.size(); ++i) {
      if (FPlans[i]->n == n) {
        if (i != 0) std::swap(FPlans[i], FPlans[0]);  // most recent first
        return *FPlans[0];
      }
    }
    if (FPlans.size() == Capacity) FPlans.pop_back();
    FPlans.insert(FPlans.begin(), std::make_unique<Plan>(make(n)));
    return *FPlans[0];
  }

 private:
  std::vector<std::unique_ptr<Plan>> FPlans;
};

const Radix2Plan& Radix2PlanFor(int n) {
  thread_local PlanCache<Radix2Plan, 4> cache;
  return cache.Get(n, MakeRadix2Plan);
}

void BitReverse(const Radix2Plan& p, double* ar, double* ai) {
  for (const SwapPair& s : p.swaps) {
    const double r = ar[s.a];
    ar[s.a] = ar[s.b];
    ar[s.b] = r;
    const double i = ai[s.a];
    ai[s.a] = ai[s.b];
    ai[s.b] = i;
  }
}

// Four doubles; plain SSE pairs where AVX is not available. The helpers are
// always inlined, so the vector ABI note of the compiler does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double V4 __attribute__((vector_size(32), aligned(8)));
inline V4 Load(const double* p) {
  V4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(double* p, V4 v) { std::memcpy(p, &v, sizeof v); }

// Calls body(b) for the start b of every block that takes an L-shaped
// butterfly in the stage of length n2 (block sets of growing stride).
template <typename Body>
inline void ForEachLBlock(int n, int n2, Body body) {
  int base = 0;
  int id = 2 * n2;
  do {
    for (int b = base; b < n; b += id) body(b);
    base = 2 * id - n2;
    id *= 4;
  } while (base < n);
}

// The L-shaped butterfly on points b + j, b + j + n4, b + j + 2 n4, b + j + 3 n4.
#define TV_L_BUTTERFLY(x0, x1, x2, x3, y0, y1, y2, y3, c1, s1, c3, s3) \
  do {                                                                \
    auto r1 = x0 - x2;                                                \
    x0 += x2;                                                         \
    auto r2 = x1 - x3;                                                \
    x1 += x3;                                                         \
    auto s1_ = y0 - y2;                                               \
    y0 += y2;                                                         \
    auto s2 = y1 - y3;                                                \
    y1 += y3;                                                         \
    const auto s3_ = r1 - s2;                                         \
    r1 += s2;                                                         \
    s2 = r2 - s1_;                                                    \
    r2 += s1_;                                                        \
    x2 = r1 * (c1) - s2 * (s1);                                       \
    y2 = -s2 * (c1) - r1 * (s1);                                      \
    x3 = s3_ * (c3) + r2 * (s3);                                      \
    y3 = r2 * (c3) - s3_ * (s3);                                      \
  } while (0)

// Split-radix decimation in frequency: L-shaped butterflies on stages of
// length n, n/2, ..., 4, then the length-2 butterflies, then bit reversal.
// The stages of length 8 and 4 have constant twiddles and are written out.
// Built for AVX2 as well; the loader picks the variant the processor runs.
__attribute__((target_clones("avx2", "default"))) void SplitRadixPow2(int n, double* __restrict x,
                                                                     double* __restrict y) {
  if (n < 2) return;
  const Radix2Plan& p = Radix2PlanFor(n);
  int stage = 0;
  for (int n2 = n; n2 >= 16; n2 >>= 1, ++stage) {
    const int n4 = n2 >> 2;
    const double* __restrict cc1 = p.c1.data() + p.stageOffset[stage];
    const double* __restrict ss1 = p.s1.data() + p.stageOffset[stage];
    const double* __restrict cc3 = p.c3.data() + p.stageOffset[stage];
    const double* __restrict ss3 = p.s3.data() + p.stageOffset[stage];
    ForEachLBlock(n, n2, [&](int b) {
      // n4 is a multiple of 4 here: four butterflies per step in vector registers.
      for (int j = 0; j < n4; j += 4) {
        V4 x0 = Load(x + b + j), x1 = Load(x + b + j + n4), x2 = Load(x + b + j + 2 * n4),
           x3 = Load(x + b + j + 3 * n4);
        V4 y0 = Load(y + b + j), y1 = Load(y + b + j + n4), y2 = Load(y + b + j + 2 * n4),
           y3 = Load(y + b + j + 3 * n4);
        TV_L_BUTTERFLY(x0, x1, x2, x3, y0, y1, y2, y3, Load(cc1 + j), Load(ss1 + j), Load(cc3 + j), Load(ss3 + j));
        Store(x + b + j, x0);
        Store(x + b + j + n4, x1);
        Store(x + b + j + 2 * n4, x2);
        Store(x + b + j + 3 * n4, x3);
        Store(y + b + j, y0);
        Store(y + b + j + n4, y1);
        Store(y + b + j + 2 * n4, y2);
        Store(y + b + j + 3 * n4, y3);
      }
    });
  }
  if (n >= 8) {
    constexpr double h = 0.70710678118654752440;  // cos(pi/4)
    ForEachLBlock(n, 8, [&](int b) {
      TV_L_BUTTERFLY(x[b], x[b + 2], x[b + 4], x[b + 6], y[b], y[b + 2], y[b + 4], y[b + 6], 1.0, 0.0, 1.0, 0.0);
      TV_L_BUTTERFLY(x[b + 1], x[b + 3], x[b + 5], x[b + 7], y[b + 1], y[b + 3], y[b + 5], y[b + 7], h, h, -h, h);
    });
  }
  if (n >= 4) {
    ForEachLBlock(n, 4, [&](int b) {
      TV_L_BUTTERFLY(x[b], x[b + 1], x[b + 2], x[b + 3], y[b], y[b + 1], y[b + 2], y[b + 3], 1.0, 0.0, 1.0, 0.0);
    });
  }
  int base = 0;
  int id = 4;
  do {
    for (int i0 = base; i0 < n - 1; i0 += id) {
      const double r1 = x[i0];
      x[i0] = r1 + x[i0 + 1];
      x[i0 + 1] = r1 - x[i0 + 1];
      const double s1 = y[i0];
      y[i0] = s1 + y[i0 + 1];
      y[i0 + 1] = s1 - y[i0 + 1];
    }
    base = 2 * id - 2;
    id *= 4;
  } while (base < n - 1);
  BitReverse(p, x, y);
}

#undef TV_L_BUTTERFLY

// Radix-2 decimation in time with a positive exponent: bit reversal first,
// then butterflies of length 2, 4, ..., n.
void InversePow2(int n, double* __restrict x, double* __restrict y) {
  if (n < 2) return;
  const Radix2Plan& p = Radix2PlanFor(n);
  BitReverse(p, x, y);
  for (int len = 2; len <= n; len <<= 1) {
    const int half = len >> 1;
    const int step = n / len;
    for (int b = 0; b < n; b += len) {
      for (int j = 0; j < half; ++j) {
        const double wr = p.wc[j * step];
        const double wi = p.ws[j * step];
        const int u = b + j;
        const int v = u + half;
        const double tr = x[v] * wr - y[v] * wi;
        const double ti = x[v] * wi + y[v] * wr;
        x[v] = x[u] - tr;
        y[v] = y[u] - ti;
        x[u] += tr;
        y[u] += ti;
      }
    }
  }
}

ChirpPlan MakeChirpPlan(int n) {
  ChirpPlan p;
  p.n = n;
  p.m = 1;
  while (p.m < 2 * n - 1) p.m <<= 1;
  p.wr.resize(n);
  p.wi.resize(n);
  for (int k = 0; k < n; ++k) {
    // k^2 mod 2n keeps the angle small, so large k lose no precision.
    const long long k2 = (static_cast<long long>(k) * k) % (2LL * n);
    const double a = std::numbers::pi * static_cast<double>(k2) / n;
    p.wr[k] = std::cos(a);
    p.wi[k] = -std::sin(a);
  }
  p.br.assign(p.m, 0.0);
  p.bi.assign(p.m, 0.0);
  for (int k = 0; k < n; ++k) {
    p.br[k] = p.wr[k];
    p.bi[k] = -p.wi[k];
    if (k > 0) {
      p.br[p.m - k] = p.wr[k];
      p.bi[p.m - k] = -p.wi[k];
    }
  }
  SplitRadixPow2(p.m, p.br.data(), p.bi.data());
  return p;
}

const ChirpPlan& ChirpPlanFor(int n) {
  thread_local PlanCache<ChirpPlan, 2> cache;
  return cache.Get(n, MakeChirpPlan);
}

void BluesteinForward(int n, double* ar, double* ai) {
  const ChirpPlan& p = ChirpPlanFor(n);
  std::vector<double> xr(p.m, 0.0), xi(p.m, 0.0);
  for (int k = 0; k < n; ++k) {
    xr[k] = ar[k] * p.wr[k] - ai[k] * p.wi[k];
    xi[k] = ar[k] * p.wi[k] + ai[k] * p.wr[k];
  }
  SplitRadixPow2(p.m, xr.data(), xi.data());
  for (int k = 0; k < p.m; ++k) {
    const double r = xr[k] * p.br[k] - xi[k] * p.bi[k];
    xi[k] = xr[k] * p.bi[k] + xi[k] * p.br[k];
    xr[k] = r;
  }
  InversePow2(p.m, xr.data(), xi.data());
  const double scale = 1.0 / p.m;
  for (int k = 0; k < n; ++k) {
    const double cr = xr[k] * scale;
    const double ci = xi[k] * scale;
    ar[k] = cr * p.wr[k] - ci * p.wi[k];
    ai[k] = cr * p.wi[k] + ci * p.wr[k];
  }
}

}  // namespace

bool IsPowerOfTwo(long long n) { return n > 0 && (n & (n - 1)) == 0; }

void SplitRadixFFT(int n, double* ar, double* ai) {
  if (n < 2) return;
  if (IsPowerOfTwo(n))
    SplitRadixPow2(n, ar, ai);
  else
    BluesteinForward(n, ar, ai);
}

void Radix2IFFT(int n, double* ar, double* ai) {
  if (n < 2) return;
  if (IsPowerOfTwo(n)) {
    InversePow2(n, ar, ai);
    return;
  }
  // conj(DFT(conj(x))) is the transform with the positive exponent.
  for (int k = 0; k < n; ++k) ai[k] = -ai[k];
  BluesteinForward(n, ar, ai);
  for (int k = 0; k < n; ++k) ai[k] = -ai[k];
}
