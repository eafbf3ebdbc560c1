#pragma once
// The level logic of the bar meter TMusicGauge: range, zones and the peak line
// with its hold counter. The widget draws from this state; tests drive it directly.

#include <cstdint>

class TMusicGaugeState {
 public:
  int MaxValue = 100;
  int MinValue = 0;
  double ZoneAB = 80.0;  // percent of the height from the bottom
  double ZoneBC = 60.0;
  bool PeakHold = true;
  uint32_t PeakHoldTime = 1000;  // ticks of the gauge's own timer
  double PeakThreshold = 80.0;   // percent

  int Progress() const { return FProgress; }
  int BeforeProgress() const { return FBeforeProgress; }
  double Peak() const { return FPeak; }  // held peak in percent, 0 = none
  uint32_t PeakTicks() const { return FPPTime; }
  // Counts the times a level set or renewed the held peak (its hold restarts).
  uint32_t PeakRenewals() const { return FRenewals; }

  // Stores the position and applies the peak rule, as a redraw does.
  void SetProgress(int value);
  // (Progress - MinValue) / (MaxValue - MinValue) x 100, not clamped.
  double GetPercentDoneDouble() const;
  // Peak rule of a redraw: a level at or above the threshold and the held
  // peak becomes the new peak and restarts the hold.
  void UpdatePeak();
  // One tick of the gauge's timer. True when the held peak just expired and
  // the gauge must be redrawn without its peak line.
  bool Tick();
  // Forgets the held peak (after the gauge has been set up).
  void ResetPeak() {
    FPeak = 0.0;
    FPPTime = 0;
  }

  // Pixel rows for a control of height h, counted from the top (y = h is the bottom).
  static int Row(int h, double fromBottom);
  int BarTopRow(int h) const;   // top of the level bar; h when the bar is empty
  int PeakRow(int h) const;     // row of the peak line (meaningful while Peak() > 0)
  int ZoneABRow(int h) const;   // zone B starts at this row and goes down
  int ZoneBCRow(int h) const;   // zone C starts at this row and goes down

 private:
  int FProgress = 0;
  int FBeforeProgress = 0;
  double FPeak = 0.0;
  uint32_t FPPTime = 0;
  uint32_t FRenewals = 0;
};
