/*
 * Implements the five used effects on interleaved stereo blocks; each keeps its own delay or
 * filter state between calls.
 */
#include "audio/engine/dx8_effects.h"

#include <array>
#include <cmath>
#include <vector>

#include "audio/engine/sample_clamp.h"

// Each effect below is small and private to this file: callers only ever see
// TChannelEffect through MakeDx8Effect.
namespace {

constexpr double kRate = 44100.0;

class DelayLine {
 public:
  // Two extra slots leave room to interpolate between `length` and `length` + 1 samples back.
  explicit DelayLine(size_t length) : FBuf(length + 2, 0.0) {}
  void Push(double v) {
    FPos = (FPos + 1) % FBuf.size();
    FBuf[FPos] = v;
  }
  // `delay` in samples back from the newest, fractional, linearly interpolated.
  double Read(double delay) const {
    const size_t n = FBuf.size();
    const size_t whole = static_cast<size_t>(delay);
    const double frac = delay - whole;
    // `a` is `whole` samples back and `b` one further; both wrap around the ring.
    const double a = FBuf[(FPos + n - whole % n) % n];
    const double b = FBuf[(FPos + n - (whole + 1) % n) % n];
    return a + (b - a) * frac;
  }

 private:
  std::vector<double> FBuf;
  size_t FPos = 0;
};

class Chorus : public TChannelEffect {
 public:
  void Process(int16_t* data, size_t frames) override {
    const double wet = 0.5, feedback = 0.25, depth = 0.10, rate = 1.1, delayMs = 16.0;
    // 16 ms is 705.6 samples; a depth of 0.1 swings the delay between 635.04 and 776.16, well
    // within 2048.
    const double base = delayMs * kRate / 1000.0;
    for (size_t i = 0; i < frames; ++i) {
      for (int ch = 0; ch < 2; ++ch) {
        const double phase = FPhase + (ch ? M_PI / 2.0 : 0.0);  // 90° between the channels
        const double d = base * (1.0 + depth * std::sin(phase));
        const double x = data[i * 2 + ch];
        // Read before Push, so the newest slot still holds the previous sample.
        const double delayed = FLines[ch].Read(d);
        FLines[ch].Push(x + feedback * delayed);
        data[i * 2 + ch] = ClampSample((1.0 - wet) * x + wet * delayed);
      }
      // Advances 2π × 1.1 / 44100 per frame, wrapping at 2π.
      FPhase = std::fmod(FPhase + 2.0 * M_PI * rate / kRate, 2.0 * M_PI);
    }
  }

 private:
  std::array<DelayLine, 2> FLines{DelayLine(2048), DelayLine(2048)};
  double FPhase = 0.0;
};

// Second-order section in direct form I, per channel.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double x1[2]{}, x2[2]{}, y1[2]{}, y2[2]{};
  double Run(int ch, double x) {
    const double y = b0 * x + b1 * x1[ch] + b2 * x2[ch] - a1 * y1[ch] - a2 * y2[ch];
    x2[ch] = x1[ch];
    x1[ch] = x;
    y2[ch] = y1[ch];
    y1[ch] = y;
    return y;
  }
  static Biquad LowPass(double fc, double q) {
    // Coefficients are divided by a0 here, so Run needs no division.
    const double w = 2 * M_PI * fc / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    Biquad f;
    f.b0 = (1 - c) / 2 / a0;
    f.b1 = (1 - c) / a0;
    f.b2 = f.b0;
    f.a1 = -2 * c / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
  }
  static Biquad BandPass(double fc, double widthHz) {
    // With 2400 Hz and a 2400 Hz width, q is 1.
    const double w = 2 * M_PI * fc / kRate, q = fc / widthHz, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    Biquad f;
    f.b0 = alpha / a0;
    f.b1 = 0;
    f.b2 = -alpha / a0;
    f.a1 = -2 * std::cos(w) / a0;
    f.a2 = (1 - alpha) / a0;
    return f;
  }
};

class Distortion : public TChannelEffect {
 public:
  void Process(int16_t* data, size_t frames) override {
    const double gain = std::pow(10.0, -18.0 / 20.0), edge = 15.0;
    // Edge 15 gives a drive of 5.5; tanh(5.5) ≈ 0.99997, so a full-scale input still maps to about
    // ±1.
    const double drive = 1.0 + edge / 100.0 * 30.0;
    const double norm = std::tanh(drive);
    for (size_t i = 0; i < frames * 2; ++i) {
      // Even indices are left, odd ones right.
      const int ch = static_cast<int>(i & 1);
      const double x = FPre.Run(ch, data[i] / 32768.0);
      const double shaped = std::tanh(drive * x) / norm;
      const double post = FPost.Run(ch, shaped) * 4.0;  // the band-pass loses the rest of the spectrum
      data[i] = ClampSample(post * gain * 32768.0);
    }
  }

 private:
  Biquad FPre = Biquad::LowPass(8000.0, M_SQRT1_2);
  Biquad FPost = Biquad::BandPass(2400.0, 2400.0);
};

class Echo : public TChannelEffect {
 public:
  void Process(int16_t* data, size_t frames) override {
    const double wet = 0.5, feedback = 0.5, delay = 500.0 * kRate / 1000.0;
    for (size_t i = 0; i < frames; ++i) {
      for (int ch = 0; ch < 2; ++ch) {
        const double x = data[i * 2 + ch];
        // Read before Push: delay − 1 back from the previous sample is exactly 22050 samples (500
        // ms) before the current one.
        const double delayed = FLines[ch].Read(delay - 1);
        FLines[ch].Push(x + feedback * delayed);
        data[i * 2 + ch] = ClampSample((1.0 - wet) * x + wet * delayed);
      }
    }
  }

 private:
  std::array<DelayLine, 2> FLines{DelayLine(22050), DelayLine(22050)};
};

class Gargle : public TChannelEffect {
 public:
  void Process(int16_t* data, size_t frames) override {
    // The period is 2205 samples: the level rises from 0 to 1 over the first half and falls back
    // over the second, the same on both channels.
    const double period = kRate / 20.0;  // 20 Hz triangle
    for (size_t i = 0; i < frames; ++i) {
      const double t = FPos / period;
      const double level = t < 0.5 ? t * 2.0 : 2.0 - t * 2.0;
      data[i * 2] = ClampSample(data[i * 2] * level);
      data[i * 2 + 1] = ClampSample(data[i * 2 + 1] * level);
      FPos += 1.0;
      if (FPos >= period) FPos -= period;
    }
  }

 private:
  double FPos = 0.0;
};

// A Schroeder reverberator: parallel damped combs and two all-passes per
// channel, the comb feedback set for the reverb time, the damping for the
// high-frequency ratio.
class Reverb : public TChannelEffect {
 public:
  Reverb() {
    const double reverbTimeMs = 1000.0, hfRatio = 0.001;
    const int combLengths[4] = {1116, 1188, 1277, 1356};
    const int allpassLengths[2] = {556, 441};
    for (int ch = 0; ch < 2; ++ch) {
      for (int k = 0; k < 4; ++k) {
        Comb& c = FCombs[ch][k];
        // The right channel's lines are 23 samples longer than the left's.
        c.buf.assign(combLengths[k] + ch * 23, 0.0);
        // The feedback makes a loop lose 60 dB (10^−3) over the reverb time; for length 1116 it is
        // 10^(−3 × 1116 / 44100) ≈ 0.84.
        c.feedback = std::pow(10.0, -3.0 * c.buf.size() / (reverbTimeMs / 1000.0 * kRate));
        // Ratios below 0.05 count as 0.05, so the damping is 0.95.
        c.damp = 1.0 - std::max(hfRatio, 0.05);
      }
      for (int k = 0; k < 2; ++k) FAllpass[ch][k].buf.assign(allpassLengths[k] + ch * 23, 0.0);
    }
  }
  void Process(int16_t* data, size_t frames) override {
    const double inGain = 1.0, mix = 1.0;  // 0 dB each
    for (size_t i = 0; i < frames; ++i) {
      for (int ch = 0; ch < 2; ++ch) {
        const double x = data[i * 2 + ch] * inGain;
        double acc = 0.0;
        // The input is scaled by a quarter to share it across the four combs; the output is dry
        // plus the full reverb.
        for (auto& c : FCombs[ch]) acc += c.Run(x * 0.25);
        for (auto& a : FAllpass[ch]) acc = a.Run(acc);
        data[i * 2 + ch] = ClampSample(x + mix * acc);
      }
    }
  }

 private:
  struct Comb {
    std::vector<double> buf;
    size_t pos = 0;
    double feedback = 0.0, damp = 0.0, store = 0.0;
    double Run(double x) {
      const double out = buf[pos];
      // A one-pole low-pass in the feedback path takes the high frequencies out of each pass.
      store = out * (1.0 - damp) + store * damp;
      buf[pos] = x + store * feedback;
      pos = (pos + 1) % buf.size();
      return out;
    }
  };
  struct Allpass {
    std::vector<double> buf;
    size_t pos = 0;
    double Run(double x) {
      const double delayed = buf[pos];
      const double out = -x + delayed;
      buf[pos] = x + delayed * 0.5;
      pos = (pos + 1) % buf.size();
      return out;
    }
  };
  std::array<std::array<Comb, 4>, 2> FCombs;
  std::array<std::array<Allpass, 2>, 2> FAllpass;
};

}  // namespace

// Each call returns a new object with fresh state; Compressor, Flanger, I3dl2Reverb and ParamEq
// reach the default case.
std::shared_ptr<TChannelEffect> MakeDx8Effect(TDx8EffectType type) {
  switch (type) {
    case TDx8EffectType::Chorus: return std::make_shared<Chorus>();
    case TDx8EffectType::Distortion: return std::make_shared<Distortion>();
    case TDx8EffectType::Echo: return std::make_shared<Echo>();
    case TDx8EffectType::Gargle: return std::make_shared<Gargle>();
    case TDx8EffectType::Reverb: return std::make_shared<Reverb>();
    default: return nullptr;
  }
}
