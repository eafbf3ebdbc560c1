/*
 * Each timer tick gathers one block of 4,096 interleaved 16-bit stereo frames from the meter
 * queue. It splits the block into left and right samples while tracking each channel's absolute
 * peak. It then builds the waveform, Lissajous and spectrum points only for the scope views that
 * are on, and turns the two peaks into main meter positions. The tool and internal meters are set
 * from the stored peaks only while their panels show, with the internal ones scaled by the
 * display's scroll positions.
 */
#include "audio/meter_tick.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "audio/meter_level.h"

namespace {
int16_t SampleAt(const char* p) {
  int16_t v;
  std::memcpy(&v, p, sizeof v);  // little-endian PCM, as the host
  return v;
}
}  // namespace

// The per-frame vectors are sized once here so the loops can write by index; the spectrum lines
// are instead rebuilt by appending.
TMeterTick::TMeterTick()
    : FLeft(kFrames), FRight(kFrames), FWaveL(kFrames), FWaveR(kFrames), FLisa(kFrames) {}

bool TMeterTick::Timer1Timer(TMeterQueue& queue, const TMeterPeaks& peaks, TMeterDisplay& display) {
  TScopeView* scope = display.VisibleScope();
  FBuffer.fill(0);
  if (!GatherMeterBytes(queue, FBuffer.data(), kBytes)) return false;

  const bool wave = scope && scope->WaveOn();
  const bool lisa = scope && scope->LissajousOn();
  int maxL = 0;
  int maxR = 0;
  for (int i = 0; i < kFrames; ++i) {
    // Frame i occupies bytes 4i to 4i+3: the left sample first, then the right.
    const int l = SampleAt(FBuffer.data() + 4 * i);
    const int r = SampleAt(FBuffer.data() + 4 * i + 2);
    // An int holds the absolute value of -32768, which maps to position 0, the same as full scale.
    maxL = std::max(maxL, std::abs(l));
    maxR = std::max(maxR, std::abs(r));
    FLeft[i] = l;
    FRight[i] = r;
  }
  if (wave) {
    const TPlotMapping& g = scope->WaveGrid();
    for (int i = 0; i < kFrames; ++i) {
      const int x = g.GetXPoint(i);
      FWaveL[i] = QPoint(x, g.GetYPoint(FLeft[i]));
      FWaveR[i] = QPoint(x, g.GetYPoint(FRight[i]));
    }
  }
  // Dividing by 64 brings -32768..32767 down to -512..511 before mapping.
  if (lisa) {
    const TPlotMapping& g = scope->LissajousGrid();
    for (int i = 0; i < kFrames; ++i) {
      // Integer division truncates toward zero, as the figure expects.
      FLisa[i] = QPoint(g.GetXPoint(static_cast<int>(FLeft[i]) / 64), g.GetYPoint(static_cast<int>(FRight[i]) / 64));
    }
  }
  if (scope) DrawScope(*scope);

  FLeftLevel = MeterLevel(maxL);
  FRightLevel = MeterLevel(maxR);
  display.SetMainLevels(FLeftLevel, FRightLevel);

  if (display.ToolShowing()) display.SetToolLevel(MeterLevel(peaks.AboutMax));
  if (display.InternalShowing()) {
    // Scaling a peak by 10^(-s/200) lowers its meter position by exactly s: with s = 200 the peak
    // drops to a tenth, 200 positions (20.0 dB) lower.
    const double dest = std::pow(10.0, -display.ScrollDest() / 200.0) * peaks.AboutSkype;
    const double mix = std::pow(10.0, -display.ScrollVMix() / 200.0) * peaks.AboutMix;
    display.SetInternalLevels(MeterLevel(peaks.AboutLive), MeterLevel(dest), MeterLevel(mix));
  }
  if (display.ControllerShowing()) display.MirrorToController();
  return true;
}

void TMeterTick::DrawScope(TScopeView& scope) {
  if (scope.WaveOn()) scope.DrawWave(FWaveL, FWaveR);
  if (scope.SpectrumOn()) {
    Spectrum(scope.LeftFFT(), FLeft, scope.SpectrumGrid(), FSpecL);
    Spectrum(scope.RightFFT(), FRight, scope.SpectrumGrid(), FSpecR);
    scope.DrawSpectrum(FSpecL, FSpecR);
  }
  if (scope.LissajousOn()) scope.DrawLissajous(FLisa);
}

void TMeterTick::Spectrum(TWaveFFT& fft, const std::vector<double>& samples, const TPlotMapping& grid,
                          std::vector<QPoint>& line) {
  fft.SetSourceByArray(std::span<const double>(samples));
  fft.Execute();
  line.clear();
  // Bins run from 3 to 2047, which is the first half of the 4,096-point transform.
  for (int i = kFirstSpectrumBin; i < kFrames / 2; ++i) {
    // The x axis is logarithmic in frequency, with the bin frequency rounded to a whole number
    // first.
    const double x = std::log10(std::nearbyint(fft.QueryFrequency(i)));
    // Power is converted to decibels; the 1e-300 floor maps zero power to -3000 instead of minus
    // infinity.
    const double y = 10.0 * std::log10(fft.GetResultPower(i) + 1e-300);
    line.emplace_back(grid.GetXPoint(x), grid.GetYPoint(y));
  }
}
