/*
 * Computes window weights point by point from closed formulas in i over the span n − 1, with the
 * Kaiser window built on the Bessel approximation and the custom window read from the caller's
 * array. FillWeightWindow fills a whole buffer by calling WindowWeight for each of its m + 1
 * points.
 */
#include "audio/fft_window.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kKaiserBeta = 26.703537555513243;
}  // namespace

double BesselI0(double x) {
  const double ax = std::fabs(x);
  // Only t² is used, so the result is even in x. Above 3.75 the asymptotic form scaled by e^|x| /
  // sqrt(|x|) takes over.
  if (ax < 3.75) {
    const double t = x / 3.75;
    const double t2 = t * t;
    return 1.0 +
           t2 * (3.5156229 +
                 t2 * (3.0899424 + t2 * (1.2067492 + t2 * (0.2659732 + t2 * (0.0360768 + t2 * 0.0045813)))));
  }
  const double u = 3.75 / ax;
  const double p =
      0.39894228 +
      u * (0.01328592 +
           u * (0.00225319 +
                u * (-0.00157565 +
                     u * (0.00916281 +
                          u * (-0.02057706 + u * (0.02635537 + u * (-0.01647633 + u * 0.00392377)))))));
  return p * std::exp(ax) / std::sqrt(ax);
}

double WindowWeight(TWindowType type, int i, int n, const double* custom) {
  // The custom case comes before the one-point check, so a one-point custom window still reads
  // custom[0]. A null array gives 0 at every point.
  if (type == wtCUSTOM) return custom ? custom[i] : 0.0;
  if (n <= 1) return 1.0;
  const double m = n - 1;
  const int h = n / 2;
  // c runs from 0 at the first point to 2π at the last. For n = 5, m = 4 and i = 2 give c = π, so
  // the Hanning weight is 0.5 + 0.5 = 1 at the centre.
  const double c = 2.0 * kPi * i / m;
  switch (type) {
    case wtHANNING:
      return 0.5 - 0.5 * std::cos(c);
    case wtHAMMING:
      return 0.53836 - 0.46164 * std::cos(c);
    case wtBLACKMAN:
      return 0.42 - 0.5 * std::cos(c) + 0.08 * std::cos(2.0 * c);
    case wtBLACKMANHARRIS:
      return 0.423 - 0.498 * std::cos(c) + 0.0792 * std::cos(2.0 * c);
    case wtGAUSSIAN: {
      // d is zero at i = m/2 + 0.5, so the peak lies half a point past the centre.
      const double d = i - m / 2.0 - 0.5;
      return std::exp(-32.0 * d * d / (m * m));
    }
    case wtRECTANGULAR:
      return 1.0;
    case wtSINE:
      return std::sin(kPi * i / m);
    case wtCUBICSINE: {
      const double s = std::sin(kPi * i / m);
      return s * s * s;
    }
    case wtFLATTOP:
      return 0.2810639 - 0.5208972 * std::cos(c) + 0.1980399 * std::cos(2.0 * c);
    case wtKAISER: {
      // For even n, h = n/2 exceeds m/2, so at i = 0 e is −2h/m (for n = 4 that is −4/3) and 1 −
      // e² is negative. The max clamps it to 0 so the square root stays real.
      const double e = (2.0 * i - 2.0 * h) / m;
      return BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - e * e))) / BesselI0(kKaiserBeta);
    }
    case wtLANCZOS: {
      // The centre point would be 0/0 in sin x / x, so its limit 1 is returned instead.
      if (i == h) return 1.0;
      const double x = 2.0 * kPi * (i - h) / m;
      return std::sin(x) / x;
    }
    case wtLOGGEDSQUARESINE: {
      if (i == h) return 1.0;
      const double s = std::sin(2.0 * kPi * (i - h) / m);
      return std::log2(s * s + 1.0);
    }
    case wtCUSTOM:
      break;
  }
  // Type values outside the listed cases fall through to a flat weight of 1.
  return 1.0;
}

void FillWeightWindow(double* buffer, int m, TWindowType type, const double* custom) {
  // The point count passed is m + 1, so buffer needs m + 1 slots. With m = 0 the one weight is 1
  // for every type except custom.
  for (int i = 0; i <= m; ++i) buffer[i] = WindowWeight(type, i, m + 1, custom);
}
