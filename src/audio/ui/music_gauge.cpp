#include "audio/ui/music_gauge.h"

#include <QPainter>
#include <algorithm>

// The hold counts are tuned for a message timer that cannot tick faster than
// the usual ~16 ms system timer granularity: ten ticks hold a peak for about
// two meter updates. A 1 ms timer would drop the line before anyone saw it.
// Ticking that often would wake the window some sixty times a second for each
// gauge while there is sound, for one change per hold; so one single-shot
// timer waits the whole hold (ticks × tick length) from the moment the peak
// was set or renewed, which is when the ticks would have run out.

QColor TMusicGauge::FromBgr(uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

TMusicGauge::TMusicGauge(QWidget* parent)
    : QWidget(parent),
      FZoneAColor(FromBgr(0x0000FF)),
      FZoneBColor(FromBgr(0x00FFFF)),
      FZoneCColor(FromBgr(0x00FF00)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  FInterrupt.setSingleShot(true);
  connect(&FInterrupt, &QTimer::timeout, this, [this] {
    FState.ResetPeak();
    update();
  });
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
  const int h = height();
  const int barBefore = FState.BarTopRow(h), peakBefore = FState.Peak() > 0 ? FState.PeakRow(h) : -1;
  const uint32_t renewals = FState.PeakRenewals();
  FState.SetProgress(value);
  if (FState.PeakRenewals() != renewals) FInterrupt.start(static_cast<int>(FState.PeakHoldTime) * kPeakTickMs);
  // Drawn with the window's next paint, together with whatever else changed;
  // a level that moves neither the bar nor the peak line by a row draws nothing.
  if (FState.BarTopRow(h) != barBefore || (FState.Peak() > 0 ? FState.PeakRow(h) : -1) != peakBefore) update();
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
