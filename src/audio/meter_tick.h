#pragma once
// One tick of the meter timer: takes the next 4,096 stereo frames of the master
// signal from the meter queue and updates the scope views and every meter.
// Main thread.

#include <QPoint>
#include <array>
#include <vector>

#include "audio/meter_display.h"
#include "audio/meter_queue.h"

// Peak values stored by the sink and the recording thread, read once per tick.
struct TMeterPeaks {
  double AboutMax = 0.0;
  double AboutLive = 0.0;
  double AboutSkype = 0.0;
  double AboutMix = 0.0;
};

class TMeterTick {
 public:
  static constexpr int kFrames = 4096;
  static constexpr int kBytes = kFrames * 4;
  // Spectrum lines start at this bin: lower bins fall left of the axis.
  static constexpr int kFirstSpectrumBin = 3;

  TMeterTick();

  // False when the queue held less than one analysis block: nothing was updated.
  bool Timer1Timer(TMeterQueue& queue, const TMeterPeaks& peaks, TMeterDisplay& display);

  // Main meter positions of the last block analysed.
  int LeftLevel() const { return FLeftLevel; }
  int RightLevel() const { return FRightLevel; }

 private:
  void DrawScope(TScopeView& scope);
  void Spectrum(TWaveFFT& fft, const std::vector<double>& samples, const TPlotMapping& grid,
                std::vector<QPoint>& line);

  std::array<char, kBytes> FBuffer{};
  std::vector<double> FLeft, FRight;
  std::vector<QPoint> FWaveL, FWaveR, FLisa, FSpecL, FSpecR;
  int FLeftLevel = -60000;
  int FRightLevel = -60000;
};
