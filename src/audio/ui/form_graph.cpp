/*
 * Builds the scope page: three plotting grids, each under a checkbox, for waveform, spectrum and
 * Lissajous figure, plus two FFT objects set to Hamming windows at 44100 Hz. Callers hand in
 * points already in pixel coordinates. DrawWave and DrawSpectrum clear their grid and draw the
 * left channel in red and the right in green, clipped to the plot area; DrawLissajous draws one
 * olive line.
 */
#include "audio/ui/form_graph.h"

#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "audio/spectrum_label.h"

namespace {
// Puts the checkbox above its grid, lets the grid take all the spare height, and starts the box
// checked.
QWidget* Panel(QCheckBox* check, TPaintBoxGrid* grid, QWidget* parent) {
  auto* panel = new QWidget(parent);
  auto* box = new QVBoxLayout(panel);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  check->setChecked(true);
  box->addWidget(check);
  box->addWidget(grid, 1);
  return panel;
}
}  // namespace

TFormGraph::TFormGraph(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("スコープ"));
  PaintBoxGrid1 = new TPaintBoxGrid(this);
  PaintBoxGrid2 = new TPaintBoxGrid(this);
  PaintBoxGrid3 = new TPaintBoxGrid(this);
  CheckWave = new QCheckBox(QStringLiteral("Wave"), this);
  CheckSpectram = new QCheckBox(QStringLiteral("Spectram"), this);
  CheckLisa = new QCheckBox(QStringLiteral("Lissajous"), this);
  CheckWave->setObjectName(QStringLiteral("CheckWave"));
  CheckSpectram->setObjectName(QStringLiteral("CheckSpectram"));
  CheckLisa->setObjectName(QStringLiteral("CheckLisa"));

  PaintBoxGrid1->SetMargins(10, 30, 50, 20);
  PaintBoxGrid2->SetMargins(10, 30, 50, 20);
  PaintBoxGrid3->SetMargins(10, 30, 50, 20);
  // The y range ±32767 is the 16-bit sample range; the x range is -30..4096.
  PaintBoxGrid1->SetRange(-30, 4096, -32767, 32767);
  PaintBoxGrid1->SetDivisions(10, 7);
  // The x axis is log10 Hz: 1.5 is about 32 Hz and 4.34 about 21.9 kHz, so the axis covers the
  // audible band.
  PaintBoxGrid2->SetRange(1.5, 4.34, 0, 150);
  PaintBoxGrid2->SetDivisions(7, 7);
  // Tick values are turned into label text such as "100" or "20k".
  PaintBoxGrid2->OnXLabel = SpectrumAxisLabel;
  PaintBoxGrid3->SetRange(-1000, 1000, -1000, 1000);
  PaintBoxGrid3->SetDivisions(7, 7);

  for (TWaveFFT* fft : {&WaveFFT1, &WaveFFT2}) {
    fft->SetWindowType(wtHAMMING);
    fft->SetSamplingRate(44100);
    fft->SetRadix(0);
  }

  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  // The waveform spans both columns of the top row; the columns below share the width 3:2.
  layout->addWidget(Panel(CheckWave, PaintBoxGrid1, this), 0, 0, 1, 2);
  layout->addWidget(Panel(CheckSpectram, PaintBoxGrid2, this), 1, 0);
  layout->addWidget(Panel(CheckLisa, PaintBoxGrid3, this), 1, 1);
  layout->setColumnStretch(0, 3);
  layout->setColumnStretch(1, 2);
  layout->setRowStretch(0, 1);
  layout->setRowStretch(1, 1);
}

// Every plot starts from a white brush and a light grey pen before RepaintGrid.
void TFormGraph::Clear(TPaintBoxGrid* grid) {
  grid->Brush = QBrush(Qt::white);
  grid->Pen = QPen(QColor(0xC0, 0xC0, 0xC0));
  grid->RepaintGrid();
}

void TFormGraph::DrawLines(TPaintBoxGrid* grid, std::span<const QPoint> left, std::span<const QPoint> right) {
  Clear(grid);
  QPainter p(&grid->Canvas());
  // Clipping keeps points outside the plot area from drawing over the margins and axis labels.
  p.setClipRect(QRect(QPoint(grid->Mapping().PlotLeft(), grid->Mapping().PlotTop()),
                      QPoint(grid->Mapping().PlotRight(), grid->Mapping().PlotBottom())));
  p.setPen(QColor(0xFF, 0x00, 0x00));  // left channel red
  p.drawPolyline(left.data(), static_cast<int>(left.size()));
  p.setPen(QColor(0x00, 0x80, 0x00));  // right channel green
  p.drawPolyline(right.data(), static_cast<int>(right.size()));
  // Only schedules a repaint; the lines are already on the grid's canvas.
  grid->update();
}

void TFormGraph::DrawWave(std::span<const QPoint> left, std::span<const QPoint> right) {
  DrawLines(PaintBoxGrid1, left, right);
}

void TFormGraph::DrawSpectrum(std::span<const QPoint> left, std::span<const QPoint> right) {
  DrawLines(PaintBoxGrid2, left, right);
}

void TFormGraph::DrawLissajous(std::span<const QPoint> points) {
  Clear(PaintBoxGrid3);
  QPainter p(&PaintBoxGrid3->Canvas());
  p.setPen(QColor(0x80, 0x80, 0x00));  // olive
  p.setBrush(QColor(0x00, 0x80, 0x00));
  // Draws a single line through the points in the order given, with no clip.
  p.drawPolyline(points.data(), static_cast<int>(points.size()));
  PaintBoxGrid3->update();
}
