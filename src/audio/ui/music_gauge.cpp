#include "audio/ui/music_gauge.h"

#include <QPainter>
#include <algorithm>

// The hold counts are tuned for a message timer that cannot tick faster than
// the usual ~16 ms system timer granularity: ten ticks hold a peak for about
// two meter updates. A 1 ms timer would drop the line before anyone saw it.
// The timer only runs while a peak is held; without a peak a tick changes nothing.

QColor TMusicGauge::FromBgr(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

TMusicGauge::TMusicGauge(QWidget* parent)
    : QWidget(parent),
      FZoneAColor(FromBgr(0x0000FF)),
      FZoneBColor(FromBgr(0x00FFFF)),
      FZoneCColor(FromBgr(0x00FF00)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  FInterrupt.setInterval(kPeakTickMs);
  connect(&FInterrupt, &QTimer::timeout, this, &TMusicGauge::InterruptTimer);
}

void TMusicGauge::SetMaxValue(int v) {
  FState.MaxValue = v;
  Redraw();
}

void TMusicGauge::SetMinValue(int v) {
  FState.MinValue = v;
  Redraw();
}

void TMusicGauge::SetProgress(int value) {
  FState.SetProgress(value);
  if (FState.Peak() > 0 && !FInterrupt.isActive()) FInterrupt.start();
  repaint();
}

void TMusicGauge::SetZoneAB(double percent) {
  FState.ZoneAB = percent;
  Redraw();
}

void TMusicGauge::SetZoneBC(double percent) {
  FState.ZoneBC = percent;
  Redraw();
}

void TMusicGauge::SetZoneColors(QColor a, QColor b, QColor c) {
  FZoneAColor = a;
  FZoneBColor = b;
  FZoneCColor = c;
  update();
}

void TMusicGauge::SetPeakHold(bool on) {
  FState.PeakHold = on;
  Redraw();
}

void TMusicGauge::Redraw() {
  FState.UpdatePeak();
  update();
}

void TMusicGauge::ResetPeak() {
  FState.ResetPeak();
  FInterrupt.stop();
  update();
}

void TMusicGauge::InterruptTimer() {
  if (FState.Tick()) update();
  if (FState.Peak() <= 0) FInterrupt.stop();
}

void TMusicGauge::paintEvent(QPaintEvent*) {
  const int w = width();
  const int h = height();
  QPainter p(this);
  p.fillRect(rect(), Qt::black);
  // Zone colours only where the bar or the peak line is lit.
  const int ab = FState.ZoneABRow(h);
  const int bc = FState.ZoneBCRow(h);
  auto paintLit = [&](int top, int bottom) {  // rows [top, bottom)
    const struct {
      int from, to;
      const QColor& color;
    } zones[] = {{0, ab, FZoneAColor}, {ab, bc, FZoneBColor}, {bc, h, FZoneCColor}};
    for (const auto& z : zones) {
      const int a = std::max(top, z.from);
      const int b = std::min(bottom, z.to);
      if (b > a) p.fillRect(0, a, w, b - a, z.color);
    }
  };
  paintLit(std::max(FState.BarTopRow(h), 0), h);
  if (FState.PeakHold && FState.Peak() > 0) {
    const int row = std::clamp(FState.PeakRow(h), 0, h - 1);
    paintLit(row, row + 1);
  }
  p.setPen(Qt::black);
  p.drawLine(0, 0, 0, h - 1);
  p.drawLine(0, 0, w - 1, 0);
  p.drawLine(w - 1, 0, w - 1, h - 1);
}
