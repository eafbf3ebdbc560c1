#pragma once
// What the meter tick draws on. The windows implement these over their
// controls; tests implement them over plain records.

#include <QPoint>
#include <span>

#include "audio/plot_mapping.h"
#include "audio/wave_fft.h"

// The scope page: three views, each with its switch, grid and drawing.
class TScopeView {
 public:
  virtual ~TScopeView() = default;
  virtual bool WaveOn() const = 0;
  virtual bool SpectrumOn() const = 0;
  virtual bool LissajousOn() const = 0;
  virtual const TPlotMapping& WaveGrid() const = 0;
  virtual const TPlotMapping& SpectrumGrid() const = 0;
  virtual const TPlotMapping& LissajousGrid() const = 0;
  virtual TWaveFFT& LeftFFT() = 0;
  virtual TWaveFFT& RightFFT() = 0;
  // Points are pixels of the view's grid; each call clears the view first.
  virtual void DrawWave(std::span<const QPoint> left, std::span<const QPoint> right) = 0;
  virtual void DrawSpectrum(std::span<const QPoint> left, std::span<const QPoint> right) = 0;
  virtual void DrawLissajous(std::span<const QPoint> points) = 0;
};

// Every meter the tick updates. Meters of pages that do not exist or are not
// showing report false and are left alone.
class TMeterDisplay {
 public:
  virtual ~TMeterDisplay() = default;
  // The scope when it is visible to the user, else null.
  virtual TScopeView* VisibleScope() = 0;
  virtual void SetMainLevels(int left, int right) = 0;

  virtual bool ToolShowing() const { return false; }
  virtual void SetToolLevel(int level) {}

  virtual bool InternalShowing() const { return false; }
  // The Internal page's call and virtual-mix gain controls.
  virtual int ScrollDest() const { return 0; }
  virtual int ScrollVMix() const { return 0; }
  virtual void SetInternalLevels(int live, int destination, int mix) {}

  virtual bool ControllerShowing() const { return false; }
  // Copies the main gauges' positions to the hand controller's gauges.
  virtual void MirrorToController() {}
};
