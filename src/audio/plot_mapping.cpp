/*
 * Maps world coordinates to integer pixels inside a control's margins, with Y flipped so YMax sits
 * at the top, and lists evenly spaced grid values; Width and Height must be set first.
 */
#include "audio/plot_mapping.h"

#include <algorithm>
#include <cmath>

namespace {
// Far outside any screen but safe to hand to a painter as int.
int ToPixel(double v) { return static_cast<int>(std::nearbyint(std::clamp(v, -1.0e6, 1.0e6))); }

std::vector<double> Divisions(double lo, double hi, int div) {
  std::vector<double> v;
  const int n = std::max(div, 1);
  // A division count below 1 counts as 1, so lo and hi always appear.
  for (int k = 0; k <= n; ++k) v.push_back(lo + (hi - lo) * k / n);
  return v;
}
}  // namespace

int TPlotMapping::GetXPoint(double x) const {
  const double span = XMax - XMin;
  if (span == 0.0 || std::isnan(x)) return MarginLeft;
  // Example: XMin 0, XMax 1, Width 170 and margins 50 and 20 put x 0.5 at pixel 100.
  return ToPixel(MarginLeft + (x - XMin) / span * (PlotRight() - PlotLeft()));
}

int TPlotMapping::GetYPoint(double y) const {
  const double span = YMax - YMin;
  if (span == 0.0 || std::isnan(y)) return PlotBottom();
  return ToPixel(MarginTop + (YMax - y) / span * (PlotBottom() - PlotTop()));
}

std::vector<double> TPlotMapping::XGridValues() const { return Divisions(XMin, XMax, DivX); }
std::vector<double> TPlotMapping::YGridValues() const { return Divisions(YMin, YMax, DivY); }
