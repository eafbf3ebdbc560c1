#pragma once
// Vertical bar meter with three colour zones and a held peak line. The level
// logic lives in TMusicGaugeState; this control draws it and runs the timer
// that releases the peak line.

#include <QColor>
#include <QTimer>
#include <QWidget>

#include "audio/music_gauge_state.h"

class TMusicGauge : public QWidget {
  Q_OBJECT
 public:
  // Colours as the settings and resources write them: 0x00BBGGRR.
  static QColor FromBgr(uint32_t bgr);
  // Length of one tick of the peak hold.
  static constexpr int kPeakTickMs = 16;

  explicit TMusicGauge(QWidget* parent = nullptr);

  int MaxValue() const { return FState.MaxValue; }
  int MinValue() const { return FState.MinValue; }
  int Progress() const { return FState.Progress(); }
  void SetMaxValue(int v);
  void SetMinValue(int v);
  // Stores the position; redraws with the next paint if the bar or the peak
  // line moved.
  void SetProgress(int value);
  void SetZoneAB(double percent);
  void SetZoneBC(double percent);
  void SetZoneColors(QColor a, QColor b, QColor c);
  void SetPeakHold(bool on);
  void SetPeakHoldTime(uint32_t ticks) { FState.PeakHoldTime = ticks; }
  void SetPeakThreshold(double percent) { FState.PeakThreshold = percent; }
  // Drops the peak line, e.g. one left over from changing the range.
  void ResetPeak();
  double GetPercentDoneDouble() const { return FState.GetPercentDoneDouble(); }
  const TMusicGaugeState& State() const { return FState; }

  // One tick of the peak hold (tests step the hold with it; the gauge's own
  // timer waits the whole hold at once).
  void InterruptTimer();

  QSize sizeHint() const override { return {16, 120}; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void Redraw();

  TMusicGaugeState FState;
  QColor FZoneAColor, FZoneBColor, FZoneCColor;
  QTimer FInterrupt;
};
