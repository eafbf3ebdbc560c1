#include "audio/ui/form_graph.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

#include "audio/meter_tick.h"
#include "audio/ui/gauge_presets.h"
#include "audio/ui/gauge_scale.h"
#include "audio/ui/meter_board.h"
#include "audio/ui/music_gauge.h"
#include "support/widget_app.h"

namespace {

// 440 Hz and 3 kHz; the right channel's 440 Hz is a quarter period ahead, so
// the Lissajous figure is a rippled circle.
QByteArray TwoToneBlock(int frames, int offset) {
  QByteArray b(frames * 4, '\0');
  for (int i = 0; i < frames; ++i) {
    const double t = (i + offset) / 44100.0;
    const double a = 2 * M_PI * 440 * t, c = 2 * M_PI * 3000 * t;
    const int16_t l = static_cast<int16_t>(std::lround(14000 * std::sin(a) + 6000 * std::sin(c)));
    const int16_t r = static_cast<int16_t>(std::lround(14000 * std::cos(a) + 6000 * std::sin(c)));
    std::memcpy(b.data() + 4 * i, &l, 2);
    std::memcpy(b.data() + 4 * i + 2, &r, 2);
  }
  return b;
}

// The highest pixel of any of the colours between two columns.
QPoint HighestPixel(const QImage& img, std::initializer_list<QRgb> colors, int xFrom, int xTo) {
  for (int y = 0; y < img.height(); ++y)
    for (int x = xFrom; x < xTo; ++x)
      for (QRgb c : colors)
        if ((img.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF)) return {x, y};
  return {-1, -1};
}

TEST(FormGraphTest, TwoToneSignalOnTheScopeAndTheMainMeters) {
  testenv::WidgetApp();
  QWidget window;
  auto* row = new QHBoxLayout(&window);
  auto* graph = new TFormGraph(&window);
  auto* g1 = new TMusicGauge(&window);
  auto* g2 = new TMusicGauge(&window);
  SetupMainMeter(g1);
  SetupMainMeter(g2);
  row->addWidget(new TGaugeScale(&window));
  row->addWidget(g1);
  row->addWidget(g2);
  row->addWidget(graph, 1);
  window.resize(860, 560);
  window.show();
  QApplication::processEvents();

  TMeterBoard board;
  board.MusicGauge1 = g1;
  board.MusicGauge2 = g2;
  board.FormGraph = graph;
  TMeterTick tick;
  TMeterQueue queue;
  // Two capture blocks of 100 ms, as the sink queues them.
  queue.push_back(TwoToneBlock(4410, 0));
  queue.push_back(TwoToneBlock(4410, 4410));
  ASSERT_TRUE(tick.Timer1Timer(queue, {}, board));
  QApplication::processEvents();

  // Peak of 14000 + 6000 = 20000 or a little less: about -4.3 dB.
  EXPECT_NEAR(g1->Progress(), -43, 2);
  EXPECT_NEAR(g2->Progress(), -43, 2);

  // The spectrum's highest point sits at 440 Hz (bin 41, 441.4 Hz); the
  // highest one right of 1 kHz at 3 kHz (bin 279, 3003.9 Hz).
  const QImage spectrum = graph->PaintBoxGrid2->Canvas();
  const TPlotMapping& m = graph->PaintBoxGrid2->Mapping();
  const auto lines = {qRgb(255, 0, 0), qRgb(0, 128, 0)};
  const QPoint low = HighestPixel(spectrum, lines, m.PlotLeft(), m.PlotRight());
  EXPECT_NEAR(low.x(), m.GetXPoint(std::log10(441.0)), 1);
  const QPoint high = HighestPixel(spectrum, lines, m.GetXPoint(3.0), m.PlotRight());
  EXPECT_NEAR(high.x(), m.GetXPoint(std::log10(3004.0)), 1);
  EXPECT_LT(low.y(), high.y());  // the louder tone stands higher

  // The Lissajous figure reaches close to its radius on every side.
  const QImage lisa = graph->PaintBoxGrid3->Canvas();
  const TPlotMapping& lm = graph->PaintBoxGrid3->Mapping();
  const QPoint top = HighestPixel(lisa, {qRgb(0x80, 0x80, 0x00)}, lm.PlotLeft(), lm.PlotRight());
  EXPECT_NEAR(top.y(), lm.GetYPoint(20000 / 64), 6);

  // Switching the waveform off leaves its last picture alone.
  const QImage waveBefore = graph->PaintBoxGrid1->Canvas().copy();
  graph->CheckWave->setChecked(false);
  queue.push_back(TwoToneBlock(4410, 8820));
  queue.push_back(TwoToneBlock(4410, 13230));
  ASSERT_TRUE(tick.Timer1Timer(queue, {}, board));
  EXPECT_EQ(graph->PaintBoxGrid1->Canvas(), waveBefore);
  graph->CheckWave->setChecked(true);
  queue.push_back(TwoToneBlock(4410, 8820));
  queue.push_back(TwoToneBlock(4410, 13230));
  ASSERT_TRUE(tick.Timer1Timer(queue, {}, board));
  QApplication::processEvents();

  QTemporaryDir tmp;
  const QString dir = qEnvironmentVariableIsSet("TAVIREL_SCREENSHOT_DIR") ? qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR")
                                                                          : tmp.path();
  QDir().mkpath(dir);
  EXPECT_TRUE(window.grab().save(dir + "/scope_two_tone.png"));
}

TEST(FormGraphTest, GaugeDrawsZonesBarAndPeakLine) {
  testenv::WidgetApp();
  TMusicGauge gauge;
  SetupMainMeter(&gauge);
  gauge.resize(16, 200);
  gauge.show();
  EXPECT_EQ(gauge.State().Peak(), 0.0);  // setting the range up leaves no stray peak
  gauge.SetProgress(-60);    // 85 %: bar top at row 30
  gauge.SetProgress(-300);   // 25 %: bar top at row 150, peak line stays at row 30
  const QImage img = gauge.grab().toImage();
  auto at = [](const QImage& img, int y) { return img.pixelColor(8, y).name(); };
  const QString black = QColor(Qt::black).name();
  EXPECT_EQ(at(img, 30), TMusicGauge::FromBgr(0x00FF00).name());  // peak line, zone B colour
  EXPECT_EQ(at(img, 29), black);
  EXPECT_EQ(at(img, 31), black);
  EXPECT_EQ(at(img, 100), black);                                  // above the bar
  EXPECT_EQ(at(img, 160), TMusicGauge::FromBgr(0xFF8000).name());  // bar in zone C

  gauge.SetProgress(-20);  // 95 %: bar through all three zones, new peak at row 10
  const QImage full = gauge.grab().toImage();
  EXPECT_EQ(at(full, 9), black);
  EXPECT_EQ(at(full, 10), TMusicGauge::FromBgr(0x00FFFF).name());
  EXPECT_EQ(at(full, 40), TMusicGauge::FromBgr(0x00FF00).name());
  EXPECT_EQ(at(full, 199), TMusicGauge::FromBgr(0xFF8000).name());

  gauge.SetProgress(-300);
  for (int t = 0; t < 9; ++t) gauge.InterruptTimer();
  EXPECT_EQ(at(gauge.grab().toImage(), 10), TMusicGauge::FromBgr(0x00FFFF).name());  // still held
  gauge.InterruptTimer();
  const QImage released = gauge.grab().toImage();
  EXPECT_EQ(at(released, 10), black);
  EXPECT_EQ(at(released, 160), TMusicGauge::FromBgr(0xFF8000).name());
}

}  // namespace
