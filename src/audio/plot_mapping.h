#pragma once
// World-to-pixel mapping of a plotting grid: a world rectangle drawn inside a
// control with fixed margins, divided into grid cells.

#include <vector>

class TPlotMapping {
 public:
  double XMin = 0.0, XMax = 1.0, YMin = 0.0, YMax = 1.0;
  int MarginTop = 10, MarginBottom = 30, MarginLeft = 50, MarginRight = 20;
  int DivX = 10, DivY = 10;  // grid divisions
  int Width = 0, Height = 0;  // control size in pixels

  int GetXPoint(double x) const;
  int GetYPoint(double y) const;
  // World values of the grid lines, from min to max (Div + 1 each).
  std::vector<double> XGridValues() const;
  std::vector<double> YGridValues() const;
  int PlotLeft() const { return MarginLeft; }
  int PlotTop() const { return MarginTop; }
  int PlotRight() const { return Width - MarginRight; }
  int PlotBottom() const { return Height - MarginBottom; }
};
