/*
 * Computes the calibration view's meter reading and figure points from blocks of interleaved
 * 16-bit stereo samples. LissajousPoints pulls the right channel out of the block and passes it
 * through QuarterShift, which runs the forward and inverse transforms.
 */
#include "ui/wizard_calibration.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/wave_fft.h"
#include "audio/wave_ifft.h"

namespace wizard_calibration {

std::optional<int> MeterLevel(std::span<const int16_t> interleaved) {
  // Fewer than 1024 samples gives no reading; samples past the first 512 frames are ignored.
  if (interleaved.size() < 2 * static_cast<size_t>(kFrames)) return std::nullopt;
  int left = 0, right = 0;
  for (int i = 0; i < kFrames; ++i) {
    left = std::max(left, std::abs(static_cast<int>(interleaved[2 * i])));
    right = std::max(right, std::abs(static_cast<int>(interleaved[2 * i + 1])));
  }
  // Tenths of a dB: peaks of 16384 on both sides sum to 32768, and 200 * log10(0.5) rounds to -60.
  // The 1e-300 keeps log10 finite for silence, whose -60000 is then raised to -400.
  const double level = std::round(200.0 * std::log10((left + right) / 65536.0 + 1e-300));
  return std::max(kMeterMin, static_cast<int>(level));
}

std::vector<int16_t> QuarterShift(std::span<const int16_t> samples) {
  TWaveFFT fft;
  fft.SetWindowType(wtRECTANGULAR);
  fft.SetSamplingRate(44100);
  // At most kFrames samples are analysed.
  fft.SetSourceByArray(samples.first(std::min<size_t>(samples.size(), kFrames)));
  fft.Execute();
  // The inverse transform is given half of the forward count and yields twice that many samples in
  // out.
  const int half = fft.Count() / 2;
  std::vector<double> amplitudes(half), phases(half);
  for (int i = 0; i < half; ++i) {
    const double phi = fft.GetResultPhase(i) + std::numbers::pi / 2;
    amplitudes[i] = fft.GetResultAmplitude(i);
    // Folded back into (-pi, pi].
    phases[i] = (std::sin(phi) < 0 ? -1.0 : 1.0) * std::acos(std::cos(phi));
  }
  TWaveIFFT ifft;
  ifft.SetCount(half);
  ifft.SetSourcePolar(amplitudes, phases);
  ifft.Execute();
  std::vector<int16_t> out(2 * half);
  for (int i = 0; i < 2 * half; ++i)
    out[i] = static_cast<int16_t>(std::clamp<double>(std::round(ifft.GetResultDouble(i)), -32768, 32767));
  return out;
}

std::vector<QPoint> LissajousPoints(std::span<const int16_t> interleaved, int zoom) {
  if (interleaved.size() < 2 * static_cast<size_t>(kFrames)) return {};
  std::vector<int16_t> right(kFrames);
  for (int i = 0; i < kFrames; ++i) right[i] = interleaved[2 * i + 1];
  const std::vector<int16_t> y = QuarterShift(right);
  std::vector<QPoint> points(kFrames);
  // Integer division truncates toward zero: with zoom 100, a left sample of 1000 gives 100000 /
  // 512 = 195.
  for (int i = 0; i < kFrames; ++i) points[i] = QPoint(interleaved[2 * i] * zoom / kFrames, y[i] * zoom / kFrames);
  return points;
}

}  // namespace wizard_calibration
