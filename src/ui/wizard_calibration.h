#pragma once
// The calibration view's arithmetic: the level of the latest block, and the
// Lissajous figure of left against the right channel shifted by a quarter
// period at every frequency (so a clean tone draws a circle or ellipse and
// clipping shows as straight edges). Pure: no widgets.

#include <QPoint>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace wizard_calibration {

inline constexpr int kFrames = 512;
inline constexpr int kMeterMin = -400;  // tenths of a dB

// round(200 * log10((left peak + right peak) / 65536 + 1e-300)) over the first
// 512 stereo frames, not below kMeterMin; nothing when fewer frames came.
std::optional<int> MeterLevel(std::span<const int16_t> interleaved);

// The 512 samples shifted by a quarter period: FFT (rectangular window),
// +pi/2 on the phase of bins 0..255, inverse FFT, rounded and clamped to 16 bits.
std::vector<int16_t> QuarterShift(std::span<const int16_t> samples);

// The figure's points in plot units: (left * zoom / 512, shifted right * zoom / 512),
// integer arithmetic; nothing when fewer than 512 frames came.
std::vector<QPoint> LissajousPoints(std::span<const int16_t> interleaved, int zoom);

}  // namespace wizard_calibration
