#pragma once
// A short warning tone for the disc jockey's ears only: two falling beeps on
// the output device, never into what goes on air (a beep over dead air would
// tell every listener). The sound is a small WAVE file made on first use in a
// private temporary folder and played by a sound pad without a way to the
// air. Main thread.

#include <QByteArray>
#include <memory>
#include <string>

class QTemporaryDir;
class TSoundPad;

class TWarningSound {
 public:
  static constexpr int kFirstHz = 880;
  static constexpr int kSecondHz = 660;
  static constexpr double kAmplitude = 0.25;  // -12 dBFS: heard, not startling

  explicit TWarningSound(std::string device = {});
  ~TWarningSound();
  TWarningSound(const TWarningSound&) = delete;
  TWarningSound& operator=(const TWarningSound&) = delete;

  // From the start, also while it plays. False when it cannot be played (no
  // sound server, no room for the file); the next call tries again.
  bool Play();
  bool Playing() const;

  // The whole file: 16-bit stereo 44.1 kHz, 250 ms of each tone with 100 ms
  // between them, faded in and out so that neither edge clicks.
  static QByteArray Wave();

 private:
  std::unique_ptr<QTemporaryDir> FDir;
  std::unique_ptr<TSoundPad> FPad;
  bool FOpen = false;
};
