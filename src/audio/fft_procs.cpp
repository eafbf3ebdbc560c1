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
  // cos/sin(2 pi k / n), k < n/2, for the inverse butterflies.
  std::vector<double> wc, ws;
  // Radix-4 passes of length l = n, n/4, ...: for p < l/4 the twiddles
  // e^(-j 2 pi p r / l), r = 1, 2, 3, as six arrays (re, im for each r).
  std::vector<double> w4;
  std::vector<size_t> w4Offset;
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
  for (int k = 0; k < n / 2; ++k) {
    const double a = kTwoPi * k / n;
    p.wc.push_back(std::cos(a));
    p.ws.push_back(std::sin(a));
  }
  for (int l = n; l >= 4; l /= 4) {
    p.w4Offset.push_back(p.w4.size());
    const int m = l / 4;
    p.w4.resize(p.w4.size() + 6 * m);
    double* w = p.w4.data() + p.w4Offset.back();
    for (int r = 1; r <= 3; ++r)
      for (int k = 0; k < m; ++k) {
        const double a = kTwoPi * r * k / l;
        w[(2 * r - 2) * m + k] = std::cos(a);
        w[(2 * r - 1) * m + k] = -std::sin(a);
      }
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

// One radix-4 butterfly of the Stockham pass on points a, b, c, d (T: one
// double or four), the outputs multiplied by the twiddles w1, w2, w3 (W: one
// for all lanes or one per lane).
template <typename T, typename W>
inline void Radix4(T ar, T ai, T br, T bi, T cr, T ci, T dr, T di, W w1r, W w1i, W w2r, W w2i, W w3r, W w3i,
                   T (&yr)[4], T (&yi)[4]) {
  const T apcr = ar + cr, apci = ai + ci, amcr = ar - cr, amci = ai - ci;
  const T bpdr = br + dr, bpdi = bi + di;
  const T jr = di - bi, ji = br - dr;  // j (b - d)
  yr[0] = apcr + bpdr;
  yi[0] = apci + bpdi;
  const T t1r = amcr - jr, t1i = amci - ji, t2r = apcr - bpdr, t2i = apci - bpdi, t3r = amcr + jr,
          t3i = amci + ji;
  yr[1] = t1r * w1r - t1i * w1i;
  yi[1] = t1r * w1i + t1i * w1r;
  yr[2] = t2r * w2r - t2i * w2i;
  yi[2] = t2r * w2i + t2i * w2r;
  yr[3] = t3r * w3r - t3i * w3i;
  yi[3] = t3r * w3i + t3i * w3r;
}

typedef long long V4i __attribute__((vector_size(32)));

// Stores four vectors r0..r3 (lanes i = 0..3) as r0[0] r1[0] r2[0] r3[0] r0[1] ...
inline void StoreTransposed(double* p, V4 r0, V4 r1, V4 r2, V4 r3) {
  const V4 t0 = __builtin_shuffle(r0, r1, V4i{0, 4, 2, 6}), t1 = __builtin_shuffle(r0, r1, V4i{1, 5, 3, 7});
  const V4 t2 = __builtin_shuffle(r2, r3, V4i{0, 4, 2, 6}), t3 = __builtin_shuffle(r2, r3, V4i{1, 5, 3, 7});
  Store(p, __builtin_shuffle(t0, t2, V4i{0, 1, 4, 5}));
  Store(p + 4, __builtin_shuffle(t1, t3, V4i{0, 1, 4, 5}));
  Store(p + 8, __builtin_shuffle(t0, t2, V4i{2, 3, 6, 7}));
  Store(p + 12, __builtin_shuffle(t1, t3, V4i{2, 3, 6, 7}));
}

// Stockham autosort, radix 4 (and one radix-2 pass for odd powers of two):
// every pass reads one pair of arrays and writes the other in order, so no
// bit reversal is needed and every pass runs on whole vectors. Pass with
// stride s and length l: for p < l/4, q < s,
//   y[q + s(4p + r)] = w^(pr) · (butterfly r of x[q + s(p + k l/4)], k < 4).
__attribute__((target_clones("avx2", "default"))) void StockhamPow2(int n, double* __restrict xr,
                                                                   double* __restrict xi) {
  const Radix2Plan& plan = Radix2PlanFor(n);
  thread_local std::vector<double> scratch;
  scratch.resize(2 * static_cast<size_t>(n));
  double *ar = xr, *ai = xi, *br = scratch.data(), *bi = scratch.data() + n;
  int l = n, s = 1;
  for (size_t pass = 0; l >= 4; ++pass, l /= 4, s *= 4) {
    const int m = l / 4;
    const double* w = plan.w4.data() + plan.w4Offset[pass];
    const double *w1r = w, *w1i = w + m, *w2r = w + 2 * m, *w2i = w + 3 * m, *w3r = w + 4 * m, *w3i = w + 5 * m;
    if (s >= 4) {
      for (int p = 0; p < m; ++p) {
        const int in = s * p, out = 4 * s * p;
        for (int q = 0; q < s; q += 4) {
          V4 yr[4], yi[4];
          Radix4(Load(ar + q + in), Load(ai + q + in), Load(ar + q + in + s * m), Load(ai + q + in + s * m),
                 Load(ar + q + in + 2 * s * m), Load(ai + q + in + 2 * s * m), Load(ar + q + in + 3 * s * m),
                 Load(ai + q + in + 3 * s * m), w1r[p], w1i[p], w2r[p], w2i[p], w3r[p], w3i[p], yr, yi);
          for (int r = 0; r < 4; ++r) {
            Store(br + q + out + s * r, yr[r]);
            Store(bi + q + out + s * r, yi[r]);
          }
        }
      }
    } else if (m >= 4) {  // first pass (s = 1): four values of p at once
      for (int p = 0; p < m; p += 4) {
        V4 yr[4], yi[4];
        Radix4(Load(ar + p), Load(ai + p), Load(ar + p + m), Load(ai + p + m), Load(ar + p + 2 * m),
               Load(ai + p + 2 * m), Load(ar + p + 3 * m), Load(ai + p + 3 * m), Load(w1r + p), Load(w1i + p),
               Load(w2r + p), Load(w2i + p), Load(w3r + p), Load(w3i + p), yr, yi);
        StoreTransposed(br + 4 * p, yr[0], yr[1], yr[2], yr[3]);
        StoreTransposed(bi + 4 * p, yi[0], yi[1], yi[2], yi[3]);
      }
    } else {  // n = 4 or 8: first pass, point by point
      for (int p = 0; p < m; ++p) {
        double yr[4], yi[4];
        Radix4(ar[p], ai[p], ar[p + m], ai[p + m], ar[p + 2 * m], ai[p + 2 * m], ar[p + 3 * m], ai[p + 3 * m],
               w1r[p], w1i[p], w2r[p], w2i[p], w3r[p], w3i[p], yr, yi);
        for (int r = 0; r < 4; ++r) {
          br[4 * p + r] = yr[r];
          bi[4 * p + r] = yi[r];
        }
      }
    }
    std::swap(ar, br);
    std::swap(ai, bi);
  }
  if (l == 2) {  // s = n / 2
    for (int q = 0; q < s; ++q) {
      const double r0 = ar[q], i0 = ai[q], r1 = ar[q + s], i1 = ai[q + s];
      br[q] = r0 + r1;
      bi[q] = i0 + i1;
      br[q + s] = r0 - r1;
      bi[q + s] = i0 - i1;
    }
    std::swap(ar, br);
    std::swap(ai, bi);
  }
  if (ar != xr) {
    std::memcpy(xr, ar, sizeof(double) * n);
    std::memcpy(xi, ai, sizeof(double) * n);
  }
}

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
  StockhamPow2(p.m, p.br.data(), p.bi.data());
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
  StockhamPow2(p.m, xr.data(), xi.data());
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
    StockhamPow2(n, ar, ai);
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
