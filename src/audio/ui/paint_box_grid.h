#pragma once
// A plotting grid: a world rectangle inside fixed margins, grid lines with
// value labels, and a canvas that keeps what was drawn on it until the next
// RepaintGrid. The X labels' texts can be supplied by the owner. The canvas is
// made when it is first shown or drawn on, so a grid on a page that is never
// opened holds no image.

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QWidget>
#include <functional>

#include "audio/plot_mapping.h"

class TPaintBoxGrid : public QWidget {
  Q_OBJECT
 public:
  explicit TPaintBoxGrid(QWidget* parent = nullptr);

  void SetRange(double xMin, double xMax, double yMin, double yMax);
  void SetDivisions(int x, int y);
  void SetMargins(int top, int bottom, int left, int right);
  const TPlotMapping& Mapping() const { return FMapping; }
  int GetXPoint(double x) const { return FMapping.GetXPoint(x); }
  int GetYPoint(double y) const { return FMapping.GetYPoint(y); }

  // Brush and pen RepaintGrid clears and draws with.
  QBrush Brush{Qt::white};
  QPen Pen{QColor(0xC0, 0xC0, 0xC0)};
  // Text of the X label for a grid value; numbers as they are when unset.
  std::function<QString(double)> OnXLabel;

  // Clears the canvas with Brush and draws the grid and labels with Pen.
  void RepaintGrid();
  // The canvas to draw on; call update() afterwards to show it.
  QImage& Canvas() {
    EnsureCanvas();
    return FCanvas;
  }

  QSize sizeHint() const override { return {320, 200}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;

 private:
  QString XLabel(double v) const;
  // Makes the canvas at the laid-out size and draws the grid on it, once the
  // widget has a size and while it has no canvas.
  void EnsureCanvas();

  TPlotMapping FMapping;
  QImage FCanvas;
};
