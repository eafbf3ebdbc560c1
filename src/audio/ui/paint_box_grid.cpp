/*
 * Keeps a labelled grid on an off-screen image that paintEvent copies to the widget, with owners
 * drawing their content into Canvas() on top. The mapping follows every resize, but EnsureCanvas
 * makes the image only on the first paint or Canvas() call; after that, each resize replaces the
 * image and redraws the grid, which loses whatever owners had drawn.
 */
#include "audio/ui/paint_box_grid.h"

#include <QPainter>
#include <QResizeEvent>
#include <cmath>

TPaintBoxGrid::TPaintBoxGrid(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(120, 90);
}

// Each setter redraws at once, which clears anything owners drew on the canvas, so they must draw
// their content again afterwards.
void TPaintBoxGrid::SetRange(double xMin, double xMax, double yMin, double yMax) {
  FMapping.XMin = xMin, FMapping.XMax = xMax, FMapping.YMin = yMin, FMapping.YMax = yMax;
  RepaintGrid();
}

void TPaintBoxGrid::SetDivisions(int x, int y) {
  FMapping.DivX = x, FMapping.DivY = y;
  RepaintGrid();
}

void TPaintBoxGrid::SetMargins(int top, int bottom, int left, int right) {
  FMapping.MarginTop = top, FMapping.MarginBottom = bottom, FMapping.MarginLeft = left,
  FMapping.MarginRight = right;
  RepaintGrid();
}

namespace {
// Whole numbers on wide ranges, three significant digits on narrow ones.
QString NumberLabel(double v, double span) {
  // Example: on a span of 800, 12.6 is labelled 13; on a span of 2, 0.12345 is labelled 0.123.
  if (std::fabs(span) >= 100) return QString::number(std::llround(v));
  return QString::number(v, 'g', 3);
}
}  // namespace

QString TPaintBoxGrid::XLabel(double v) const {
  if (OnXLabel) return OnXLabel(v);
  return NumberLabel(v, FMapping.XMax - FMapping.XMin);
}

void TPaintBoxGrid::RepaintGrid() {
  if (FCanvas.isNull()) return;
  QPainter p(&FCanvas);
  p.fillRect(FCanvas.rect(), Brush);
  p.setPen(Pen);
  const TPlotMapping& m = FMapping;
  for (double v : m.XGridValues()) {
    const int x = m.GetXPoint(v);
    p.drawLine(x, m.PlotTop(), x, m.PlotBottom());
  }
  for (double v : m.YGridValues()) {
    const int y = m.GetYPoint(v);
    p.drawLine(m.PlotLeft(), y, m.PlotRight(), y);
  }
  QFont f = font();
  f.setPixelSize(10);
  p.setFont(f);
  p.setPen(Qt::black);
  const int textH = p.fontMetrics().height();
  // A label that would run into the previous one is left out.
  int lastRight = -1000000;
  for (double v : m.XGridValues()) {
    const QString text = XLabel(v);
    const int w = p.fontMetrics().horizontalAdvance(text);
    const int left = m.GetXPoint(v) - w / 2;
    // Keeps a gap of more than 3 pixels: after a label ending at x=100, the next one is dropped if
    // it would start at or before 103.
    if (left <= lastRight + 3) continue;
    p.drawText(QRect(left, m.PlotBottom() + 3, w, textH), Qt::AlignLeft | Qt::AlignTop, text);
    lastRight = left + w;
  }
  for (double v : m.YGridValues()) {
    const int y = m.GetYPoint(v);
    // Y labels are right-aligned in the left margin, ending 4 pixels short of the plot area.
    p.drawText(QRect(0, y - textH / 2, m.PlotLeft() - 4, textH), Qt::AlignRight | Qt::AlignVCenter,
               NumberLabel(v, m.YMax - m.YMin));
  }
}

void TPaintBoxGrid::resizeEvent(QResizeEvent* e) {
  FMapping.Width = e->size().width();
  FMapping.Height = e->size().height();
  // Until the canvas exists, only the size is recorded; EnsureCanvas uses it later.
  if (FCanvas.isNull()) return;  // made when first needed
  FCanvas = QImage(e->size(), QImage::Format_RGB32);
  RepaintGrid();
}

void TPaintBoxGrid::EnsureCanvas() {
  if (!FCanvas.isNull() || FMapping.Width <= 0 || FMapping.Height <= 0) return;
  FCanvas = QImage(FMapping.Width, FMapping.Height, QImage::Format_RGB32);
  RepaintGrid();
}

void TPaintBoxGrid::paintEvent(QPaintEvent*) {
  EnsureCanvas();
  QPainter p(this);
  // The canvas is still null while the widget has no size, and then nothing is drawn.
  if (!FCanvas.isNull()) p.drawImage(0, 0, FCanvas);
}
