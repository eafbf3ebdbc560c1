/*
 * Checks how TPlotMapping maps world values to pixels inside fixed margins and lists grid values,
 * and what SpectrumAxisLabel prints for a log10-frequency axis value.
 */
#include "audio/plot_mapping.h"

#include <gtest/gtest.h>

#include "audio/spectrum_label.h"

namespace {

TEST(PlotMappingTest, WorldToPixelInsideTheMargins) {
  TPlotMapping g;
  g.XMin = -1000, g.XMax = 1000, g.YMin = -1000, g.YMax = 1000;
  g.Width = 270, g.Height = 240;  // plot area 200 x 200 at (50, 10)
  EXPECT_EQ(g.GetXPoint(-1000), 50);
  EXPECT_EQ(g.GetXPoint(1000), 250);
  EXPECT_EQ(g.GetXPoint(0), 150);
  EXPECT_EQ(g.GetYPoint(1000), 10);  // top
  EXPECT_EQ(g.GetYPoint(-1000), 210);
  EXPECT_EQ(g.GetYPoint(-1e300), 1000000);  // clamped, safe for a painter
  g.DivX = 7;
  ASSERT_EQ(g.XGridValues().size(), 8u);
  EXPECT_DOUBLE_EQ(g.XGridValues().back(), 1000);
}

TEST(PlotMappingTest, SpectrumAxisLabels) {
  // Each value is log10 of a frequency: 10^2.9 ≈ 794.3 gives "794", 10^4.3 ≈ 19953 gives "20k" and
  // 10^1.5 ≈ 31.6 gives "32".
  const std::pair<double, const char*> cases[] = {
      {2.0, "100"}, {3.0, "1k"}, {4.3, "20k"}, {1.5, "32"}, {2.9, "794"}, {4.34, "22k"}};
  for (auto [v, text] : cases) EXPECT_EQ(SpectrumAxisLabel(v), QString::fromUtf8(text)) << v;
}

}  // namespace
