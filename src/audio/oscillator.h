#pragma once
// The Tool page's test-tone generator: six wave forms, a level read for every
// request, and a sample counter that runs on across switching it off and on.
//
// WaveTime counts samples of both channels together, so every value is taken
// at f/2 and WaveTime/44100 s: one frame advances the time by two samples and
// the tone comes out at f, with the left and right samples of a frame half a
// sample period apart.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <random>

enum class TWaveType { Sine = 0, Triangle = 1, Square = 2, HalfRectified = 3, Round = 4, WhiteNoise = 5 };

class TOscillator {
 public:
  static constexpr int kRate = 44100;

  // The wave function at phase `cycles` (x = 2π × cycles), in −1..1. The white
  // noise ignores the phase and draws from `rng`.
  static double Signal(TWaveType type, double cycles, std::mt19937& rng);

  // Main thread, while the stream is stopped: the wave form and frequency the
  // next run plays.
  void Setup(TWaveType type, double hz) {
    FType = type;
    FHz = hz;
  }
  // Any thread: the level control's position and maximum (read per request).
  void SetLevel(int position, int maximum) {
    FLevelPos.store(position);
    FLevelMax.store(maximum);
  }

  // Stream thread: fills exactly `samples` 16-bit samples (interleaved
  // stereo, so frames × 2). Round(Signal × 32767 × level), ties to even.
  void Fill(int16_t* dst, size_t samples);

  // Any thread.
  int64_t WaveTime() const { return FWaveTime.load(); }
  TWaveType Type() const { return FType; }
  double Hz() const { return FHz; }

 private:
  TWaveType FType = TWaveType::Sine;
  double FHz = 440.0;
  std::atomic<int> FLevelPos{50}, FLevelMax{100};
  std::atomic<int64_t> FWaveTime{0};  // written by the stream thread while playing
  std::mt19937 FRng{std::random_device{}()};
};
