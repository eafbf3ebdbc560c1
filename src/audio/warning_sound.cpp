/*
 * Builds the two-beep warning as 16-bit little-endian stereo PCM behind a WAVE header, and plays
 * it with a TSoundPad. Play writes the file to a temporary folder once, opens it in the pad once
 * (tracked by FOpen), and after that only restarts playback.
 */
#include "audio/warning_sound.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/sound_pad.h"
#include "encode/wave_log.h"

namespace {

constexpr int kRate = 44100;
constexpr int kToneFrames = kRate / 4;
constexpr int kGapFrames = kRate / 10;
constexpr int kFadeFrames = kRate / 200;  // 5 ms

void AppendTone(QByteArray& pcm, int hz) {
  for (int f = 0; f < kToneFrames; ++f) {
    // A linear ramp over kFadeFrames (220) frames at each end. Frame 0 gets 0, frame 220 gets full
    // level, and the last frame, 11024, gets 0 again.
    const double edge = std::min({1.0, double(f) / kFadeFrames, double(kToneFrames - 1 - f) / kFadeFrames});
    const double v = TWarningSound::kAmplitude * edge * std::sin(2.0 * std::numbers::pi * hz * f / kRate);
    const auto s = static_cast<int16_t>(std::lround(v * 32767.0));
    for (int channel = 0; channel < 2; ++channel) {
      pcm.append(static_cast<char>(s & 0xff));
      pcm.append(static_cast<char>((s >> 8) & 0xff));
    }
  }
}

}  // namespace

TWarningSound::TWarningSound(std::string device) : FPad(std::make_unique<TSoundPad>(std::move(device))) {
  FPad->SetLevel(1.0);
}

TWarningSound::~TWarningSound() = default;

QByteArray TWarningSound::Wave() {
  QByteArray pcm;
  AppendTone(pcm, kFirstHz);
  // The 4410 silent frames are 4 bytes each: 2 channels of 2 bytes.
  pcm.append(QByteArray(kGapFrames * 4, '\0'));
  AppendTone(pcm, kSecondHz);
  // Header receives the whole file size, the 44 header bytes plus the samples.
  const auto header = TWaveLog::Header(44 + static_cast<uint64_t>(pcm.size()));
  return QByteArray(reinterpret_cast<const char*>(header.data()), int(header.size())) + pcm;
}

bool TWarningSound::Play() {
  if (!FOpen) {
    if (!FDir) FDir = std::make_unique<QTemporaryDir>();
    if (!FDir->isValid()) return false;
    const QString path = FDir->filePath(QStringLiteral("warning.wav"));
    QFile file(path);
    // A file from an earlier call whose Open failed is reused, not rebuilt.
    if (!file.exists()) {
      const QByteArray wave = Wave();
      // A failed or short write removes the file, so the next call builds it afresh.
      if (!file.open(QIODevice::WriteOnly) || file.write(wave) != wave.size()) {
        file.remove();
        return false;
      }
      file.close();
    }
    FOpen = FPad->Open(path);
    if (!FOpen) return false;
  }
  FPad->Play();
  return true;
}

bool TWarningSound::Playing() const { return FPad->Playing(); }
