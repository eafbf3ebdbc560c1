/*
 * Drives TMeterTick::Timer1Timer through a FakeDisplay and a FakeScope that record what each tick
 * would put on screen. Buffers of interleaved 16-bit stereo frames go onto a TMeterQueue. One call
 * takes a block of kBytes, reading across buffer boundaries, and returns whether it had a full
 * block. It then sets the main levels, the page meters from TMeterPeaks and, while the scope is
 * visible, the wave, spectrum and Lissajous point lists. The fakes start their fields at sentinel
 * values, so a test can tell when a setter never ran.
 */
#include "audio/meter_tick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "audio/meter_level.h"

namespace {

// Each frame is 4 bytes, the left sample and then the right, in host byte order, so 3,000 frames
// make 12,000 bytes.
QByteArray Stereo(int frames, int16_t left, int16_t right) {
  QByteArray b(frames * 4, '\0');
  for (int i = 0; i < frames; ++i) {
    std::memcpy(b.data() + 4 * i, &left, 2);
    std::memcpy(b.data() + 4 * i + 2, &right, 2);
  }
  return b;
}

// Two tones per channel at exact bin frequencies (bin k of 4,096 points).
QByteArray TwoTones(int binsL1, int binsL2, int binsR) {
  QByteArray b(TMeterTick::kBytes, '\0');
  for (int i = 0; i < TMeterTick::kFrames; ++i) {
    // t covers exactly one turn over kFrames, so a tone at bin k completes k whole cycles in the
    // block. Frame 0 is therefore left 0 and right 16000, and the sum of the two left amplitudes,
    // 20000, stays inside int16.
    const double t = 2 * M_PI * i / TMeterTick::kFrames;
    const int16_t l = static_cast<int16_t>(std::lround(12000 * std::sin(binsL1 * t) + 8000 * std::sin(binsL2 * t)));
    const int16_t r = static_cast<int16_t>(std::lround(16000 * std::cos(binsR * t)));
    std::memcpy(b.data() + 4 * i, &l, 2);
    std::memcpy(b.data() + 4 * i + 2, &r, 2);
  }
  return b;
}

// Keeps the last points each Draw call received. The view switches are public, so a test can turn
// single views off.
class FakeScope : public TScopeView {
 public:
  FakeScope() {
    auto setup = [](TPlotMapping& g, double x0, double x1, double y0, double y1) {
      g.XMin = x0, g.XMax = x1, g.YMin = y0, g.YMax = y1, g.Width = 570, g.Height = 240;
    };
    setup(wave, -30, 4096, -32767, 32767);
    // The spectrum x axis is log10 of frequency, 1.5 to 4.34, which is about 32 Hz to 22 kHz. The
    // y axis runs from 0 to 150 dB.
    setup(spectrum, 1.5, 4.34, 0, 150);
    setup(lisa, -1000, 1000, -1000, 1000);
    fft1.SetWindowType(wtHAMMING);
    fft2.SetWindowType(wtHAMMING);
  }
  bool WaveOn() const override { return waveOn; }
  bool SpectrumOn() const override { return spectrumOn; }
  bool LissajousOn() const override { return lisaOn; }
  const TPlotMapping& WaveGrid() const override { return wave; }
  const TPlotMapping& SpectrumGrid() const override { return spectrum; }
  const TPlotMapping& LissajousGrid() const override { return lisa; }
  TWaveFFT& LeftFFT() override { return fft1; }
  TWaveFFT& RightFFT() override { return fft2; }
  void DrawWave(std::span<const QPoint> l, std::span<const QPoint> r) override {
    waveL.assign(l.begin(), l.end());
    waveR.assign(r.begin(), r.end());
  }
  void DrawSpectrum(std::span<const QPoint> l, std::span<const QPoint> r) override {
    specL.assign(l.begin(), l.end());
    specR.assign(r.begin(), r.end());
  }
  void DrawLissajous(std::span<const QPoint> p) override { lisaPts.assign(p.begin(), p.end()); }

  bool waveOn = true, spectrumOn = true, lisaOn = true;
  TPlotMapping wave, spectrum, lisa;
  TWaveFFT fft1, fft2;
  std::vector<QPoint> waveL, waveR, specL, specR, lisaPts;
};

// Every level field starts at 1, a value no level in these tests reaches because they are 0 or
// below, so 1 means never set. mainUpdates counts SetMainLevels calls.
class FakeDisplay : public TMeterDisplay {
 public:
  TScopeView* VisibleScope() override { return scopeVisible ? &scope : nullptr; }
  void SetMainLevels(int l, int r) override {
    left = l;
    right = r;
    ++mainUpdates;
  }
  bool ToolShowing() const override { return toolShowing; }
  void SetToolLevel(int v) override { tool = v; }
  bool InternalShowing() const override { return internalShowing; }
  int ScrollDest() const override { return scrollDest; }
  int ScrollVMix() const override { return scrollVMix; }
  void SetInternalLevels(int l, int d, int m) override { live = l, dest = d, mix = m; }
  bool ControllerShowing() const override { return controllerShowing; }
  // Copies whatever the main levels are at the time of the call, so the controller only matches
  // once SetMainLevels has run.
  void MirrorToController() override { controller = {left, right}; }

  FakeScope scope;
  bool scopeVisible = false, toolShowing = false, internalShowing = false, controllerShowing = false;
  int scrollDest = 0, scrollVMix = 0;
  int left = 1, right = 1, tool = 1, live = 1, dest = 1, mix = 1, mainUpdates = 0;
  std::pair<int, int> controller{1, 1};
};

TEST(MeterTickTest, QueueGathering) {
  TMeterTick tick;
  FakeDisplay display;
  TMeterQueue queue;

  // 12,000 bytes: consumed, nothing shown.
  queue.push_back(Stereo(3000, 1000, 1000));
  // 12,000 bytes are less than one 16,384-byte block, so false is returned and the buffer is
  // dropped. The next read takes all 16,384 bytes from the new buffer, as the 3,616-byte remainder
  // shows.
  EXPECT_FALSE(tick.Timer1Timer(queue, {}, display));
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(display.mainUpdates, 0);

  // 20,000 bytes: 16,384 used, 3,616 left in the partly read buffer.
  queue.push_back(Stereo(5000, 1000, 1000));
  EXPECT_TRUE(tick.Timer1Timer(queue, {}, display));
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.front().size(), 3616);
  EXPECT_EQ(display.mainUpdates, 1);

  // The remainder plus a 17,640-byte capture block: the next tick reads across both.
  queue.push_back(Stereo(4410, 2000, 2000));
  // 3,616 bytes come from the partly read buffer and 12,768 from the new one. The first buffer is
  // removed, and 17,640 − 12,768 = 4,872 bytes are left.
  EXPECT_TRUE(tick.Timer1Timer(queue, {}, display));
  EXPECT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue.front().size(), 3616 + 17640 - 16384);

  // Exactly one block's worth stays queued as an empty block until the next read.
  TMeterQueue exact;
  exact.push_back(QByteArray(16384, '\0'));
  // The buffer is used up exactly but stays queued with size 0. The next call finds no data,
  // returns false and only then removes it.
  EXPECT_TRUE(tick.Timer1Timer(exact, {}, display));
  EXPECT_EQ(exact.size(), 1u);
  EXPECT_FALSE(tick.Timer1Timer(exact, {}, display));
  EXPECT_TRUE(exact.empty());
}

TEST(MeterTickTest, MainMeterPositions) {
  struct Case {
    int16_t left, right;
    int leftLevel, rightLevel;
  };
  // Levels are tenths of a dB against 32768: 20·log10(16384/32768) = −6.02 gives −60. −32768 has
  // magnitude 32768 and gives 0, and 32767 is −0.003 dB, which rounds to 0.
  const Case cases[] = {
      {-32768, 32767, 0, 0},         // full scale either way
      {16384, -16384, -60, -60},     // half scale: -6.0 dB
      {3277, 328, -200, -400},       // -20 dB and -40 dB
      {0, 1, -60000, MeterLevel(1)}, // silence: hugely negative
  };
  for (const Case& c : cases) {
    TMeterTick tick;
    FakeDisplay display;
    TMeterQueue queue;
    queue.push_back(Stereo(4096, c.left, c.right));
    ASSERT_TRUE(tick.Timer1Timer(queue, {}, display));
    EXPECT_EQ(display.left, c.leftLevel) << c.left;
    EXPECT_EQ(display.right, c.rightLevel) << c.right;
  }
  EXPECT_EQ(MeterLevel(32768), 0);
  EXPECT_LT(MeterLevel(0), -10000);
  // A negative input gives the same result as 0.
  EXPECT_EQ(MeterLevel(-5), MeterLevel(0));
}

TEST(MeterTickTest, PageMetersOnlyWhileShowing) {
  TMeterTick tick;
  FakeDisplay display;
  TMeterQueue queue;
  // The expected values trace back to these peaks. 16384 gives live −60, and a 3277 gives tool
  // −200. 3277 ×10 from ScrollDest gives 32770 for dest, and 32768 ×0.01 from ScrollVMix gives
  // 327.68, 40 dB down, so mix is −400.
  const TMeterPeaks peaks{3277, 16384, 3277, 32768};
  queue.push_back(Stereo(4096, 16384, 3277));
  // The tool, internal and controller views are not showing, so their fields keep the sentinel 1.
  tick.Timer1Timer(queue, peaks, display);
  EXPECT_EQ(display.tool, 1);
  EXPECT_EQ(display.live, 1);
  EXPECT_EQ(display.controller, std::make_pair(1, 1));

  display.toolShowing = display.internalShowing = display.controllerShowing = true;
  display.scrollDest = -200;  // +1 dB gain on the call meter: 10^(200/200) = x10
  display.scrollVMix = 400;   // x0.01
  queue.push_back(Stereo(4096, 16384, 3277));
  tick.Timer1Timer(queue, peaks, display);
  EXPECT_EQ(display.tool, -200);
  EXPECT_EQ(display.live, -60);
  EXPECT_EQ(display.dest, MeterLevel(32770));
  EXPECT_EQ(display.mix, -400);
  // The controller mirrors the main levels from the stereo data: 16384 gives −60 and 3277 gives
  // −200.
  EXPECT_EQ(display.controller, std::make_pair(-60, -200));
}

TEST(MeterTickTest, ScopeViewsFollowTheSignalAndTheirSwitches) {
  TMeterTick tick;
  FakeDisplay display;
  TMeterQueue queue;
  display.scopeVisible = true;
  queue.push_back(TwoTones(93, 465, 186));  // about 1 kHz + 5 kHz left, 2 kHz right
  ASSERT_TRUE(tick.Timer1Timer(queue, {}, display));
  FakeScope& s = display.scope;

  ASSERT_EQ(s.waveL.size(), 4096u);
  EXPECT_EQ(s.waveL[0], QPoint(s.wave.GetXPoint(0), s.wave.GetYPoint(0)));
  EXPECT_EQ(s.waveR[0], QPoint(s.wave.GetXPoint(0), s.wave.GetYPoint(16000)));

  // Lissajous: L/64 and R/64 truncated toward zero. Frame 0 is (0, 16000).
  ASSERT_EQ(s.lisaPts.size(), 4096u);
  EXPECT_EQ(s.lisaPts[0], QPoint(s.lisa.GetXPoint(0), s.lisa.GetYPoint(250)));

  // Spectrum lines start at bin 3; the highest points sit at the tones.
  ASSERT_EQ(s.specL.size(), 2048u - 3);
  // Bin 3 is 3·44100/4096 ≈ 32.3 Hz, rounded to 32 before log10.
  EXPECT_EQ(s.specL[0].x(), s.spectrum.GetXPoint(std::log10(std::nearbyint(3 * 44100.0 / 4096))));
  // A line starts at bin 3, so bin b sits at index b − 3.
  auto peakBin = [](const std::vector<QPoint>& line, int from, int to) {
    int best = from;
    for (int b = from; b < to; ++b)
      if (line[b - 3].y() < line[best - 3].y()) best = b;  // smaller y is higher on screen
    return best;
  };
  EXPECT_EQ(peakBin(s.specL, 3, 300), 93);
  EXPECT_EQ(peakBin(s.specL, 300, 2048), 465);
  EXPECT_EQ(peakBin(s.specR, 3, 2048), 186);
  // 12,000 x 4,096 / 2 x Hamming mean 0.538: about 142 dB on the 0..150 scale.
  const int y93 = s.specL[93 - 3].y();
  EXPECT_NEAR(y93, s.spectrum.GetYPoint(10 * std::log10(std::pow(12000.0 * 2048 * 0.53836, 2))), 2);

  // Switched-off views are not drawn; a hidden scope draws nothing at all.
  s.waveL.clear(), s.specL.clear(), s.lisaPts.clear();
  // Wave and Lissajous stay on, so only the spectrum lists may stay empty.
  s.spectrumOn = false;
  queue.push_back(TwoTones(93, 465, 186));
  tick.Timer1Timer(queue, {}, display);
  EXPECT_FALSE(s.waveL.empty());
  EXPECT_TRUE(s.specL.empty());
  s.waveL.clear(), s.lisaPts.clear();
  display.scopeVisible = false;
  queue.push_back(TwoTones(93, 465, 186));
  tick.Timer1Timer(queue, {}, display);
  EXPECT_TRUE(s.waveL.empty());
  EXPECT_TRUE(s.lisaPts.empty());
}

}  // namespace
