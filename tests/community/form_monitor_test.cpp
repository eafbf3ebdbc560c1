/*
 * Tests TFormMonitor, the page that shows a TListenerMonitor. Page points the monitor's
 * LocalSeconds and TickMs at fields it moves by hand, so time advances exactly. It feeds Handle as
 * a poll would, with kinds 0 for listing, 1 for current, 2 for total, 3 for peak and 4 for end of
 * poll. The checks cover labels, gauges, the listing indicator, the elapsed-time text, reset after
 * going off air, graph colours found in a grabbed image, saving the graph, and how the count axis
 * is rounded.
 */
#include "community/ui/form_monitor.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cmath>

#include "community/listener_monitor.h"
#include "community/ui/monitor_graph.h"
#include "support/widget_app.h"

namespace {

// A monitor on a hand-moved clock, as the page shows it.
struct Page {
  qint64 now = 1'797'150'000;  // some morning, local time
  quint32 tick = 0;
  // A null poll means minute ticks start no network polls.
  TListenerMonitor monitor{nullptr};
  TFormMonitor* form;
  Page() {
    testenv::WidgetApp();
    monitor.LocalSeconds = [this] { return now; };
    monitor.TickMs = [this] { return tick; };
    // The form is deleted in ~Page's body, which runs before the members are destroyed, so it
    // never outlives the monitor it refers to.
    form = new TFormMonitor(monitor);
    form->resize(660, 430);
  }
  ~Page() { delete form; }
  void OnAir() {
    TMonitorBroadcast b;
    b.Server = "std1.ladio.example";
    b.Port = 8000;
    b.Mount = "/nightwave";
    monitor.BroadcastStarted(b);
  }
  // `minutes` minute ticks on air, each followed by a poll's results.
  void Broadcast(int minutes) {
    int total = 0, peak = 0;
    for (int m = 0; m < minutes; ++m) {
      now += 60;
      tick += 60000;
      monitor.MinuteTick();
      // Two sine waves keep the value near 30. For example, m = 7 gives 30 + lround(15.15 + 0.59)
      // = 46, and it never drops near zero.
      const int current = 30 + static_cast<int>(std::lround(18 * std::sin(m / 7.0) + 6 * std::sin(m / 2.3)));
      // Total grows by current/14 each minute, plus 1 every fourth minute. At m = 0 that is 30/14
      // + 1 = 3.
      total += std::max(0, current / 14 + (m % 4 == 0 ? 1 : 0));
      peak = std::max(peak, current);
      // The programme counts as listed from the fourth minute on.
      monitor.Handle({0, m >= 3 ? 1 : 0});
      monitor.Handle({1, current});
      monitor.Handle({2, total});
      monitor.Handle({3, peak});
      monitor.Handle({4, 0});
    }
    // After 70 ticks of 60000 ms, this refreshes the elapsed text to 01時間10分00秒.
    monitor.ClockTick();
  }
  // Whether any pixel of the graph has this colour.
  bool GraphShows(const QColor& colour) const {
    // The pixel match is exact, so a series shows only if at least one pixel has exactly its
    // colour.
    const QImage img = form->XYGraph1->grab().toImage();
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == colour) return true;
    return false;
  }
};

}  // namespace

TEST(FormMonitor, GaugesLabelsIndicatorAndTime) {
  Page p;
  p.OnAir();
  EXPECT_EQ(p.form->LabelListener->text(), QStringLiteral("0"));
  EXPECT_FALSE(p.form->RadioIndex->isEnabled());
  p.monitor.Handle({0, 1, TLadioRecord({"DJ=x"})});
  p.monitor.Handle({1, 250});
  p.monitor.Handle({2, 80});
  EXPECT_EQ(p.form->LabelListener->text(), QStringLiteral("250"));
  // 250 is past the gauge's maximum, so the gauge is clamped to full.
  EXPECT_EQ(p.form->GaugeListener->value(), p.form->GaugeListener->maximum());  // full
  EXPECT_EQ(p.form->GaugeTotalListener->value(), 80);
  EXPECT_TRUE(p.form->RadioIndex->isChecked());
  EXPECT_TRUE(p.form->RadioIndex->isEnabled());
  p.monitor.Handle({0, 0});
  EXPECT_FALSE(p.form->RadioIndex->isChecked());
  EXPECT_FALSE(p.form->RadioIndex->isEnabled());
  // 61000 ms is one minute and one second.
  p.tick += 61'000;
  p.monitor.ClockTick();
  EXPECT_EQ(p.form->EditTime->text(), QStringLiteral("00時間01分01秒"));

  // Unchecked, the next minute off air resets the page; checked, it stays.
  p.form->CheckReset->setChecked(true);
  p.monitor.BroadcastStopped();
  p.monitor.MinuteTick();
  EXPECT_EQ(p.form->LabelListener->text(), QStringLiteral("250"));
  p.form->CheckReset->setChecked(false);
  p.monitor.MinuteTick();
  EXPECT_EQ(p.form->LabelListener->text(), QStringLiteral("0"));
  EXPECT_EQ(p.form->GaugeListener->value(), 0);
  EXPECT_TRUE(p.form->EditTime->text().isEmpty());
}

TEST(FormMonitor, GraphFollowsTheWindowAndSaves) {
  Page p;
  p.OnAir();
  EXPECT_FALSE(p.GraphShows(Qt::red));
  // 70 minute ticks leave 59 points per series and keep the axis span at one hour.
  p.Broadcast(70);  // an hour and ten minutes: the window has slid ten minutes
  EXPECT_EQ(p.monitor.Series(0).size(), 59);
  EXPECT_EQ(p.monitor.AxisMax() - p.monitor.AxisMin(), 3600);
  EXPECT_TRUE(p.GraphShows(Qt::red));
  EXPECT_TRUE(p.GraphShows(Qt::blue));
  EXPECT_TRUE(p.GraphShows(QColor(0, 160, 0)));
  EXPECT_EQ(p.form->EditTime->text(), QStringLiteral("01時間10分00秒"));

  QTemporaryDir dir;
  for (const char* name : {"graph.bmp", "graph.png"}) {
    const QString file = dir.filePath(QString::fromLatin1(name));
    ASSERT_TRUE(p.form->XYGraph1->SaveTo(file)) << name;
    QImage saved(file);
    ASSERT_FALSE(saved.isNull()) << name;
    EXPECT_EQ(saved.size(), p.form->XYGraph1->size()) << name;
  }
  // SaveTo reports false when the target directory does not exist.
  EXPECT_FALSE(p.form->XYGraph1->SaveTo(dir.filePath("missing/graph.bmp")));

  // Off air and reset: the axis moves to the coming hour, past the old points.
  p.monitor.BroadcastStopped();
  p.now += 60;
  p.monitor.MinuteTick();
  EXPECT_FALSE(p.GraphShows(Qt::red));

  // Screenshots are taken only when this environment variable names a directory.
  const QString shots = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    Page shown;
    shown.OnAir();
    shown.Broadcast(70);
    shown.form->show();
    EXPECT_TRUE(shown.form->grab().save(QDir(shots).filePath("monitor_page.png")));
  }
}

TEST(FormMonitor, PageWithItsOwnMonitor) {
  testenv::WidgetApp();
  // A page built without a monitor makes one of its own, and its labels follow that monitor.
  TFormMonitor page;  // as the window creates it before the core hands it a monitor
  page.Monitor().Handle({1, 3});
  EXPECT_EQ(page.LabelListener->text(), QStringLiteral("3"));
  EXPECT_EQ(page.windowTitle(), QStringLiteral("モニタリング"));
}

TEST(FormMonitor, CountAxisTops) {
  struct Case {
    qint32 largest, top;
  } cases[] = {{0, 5}, {5, 5}, {6, 10}, {11, 20}, {21, 50}, {51, 100}, {250, 500}, {2147483647, 2147483647}};
  for (const Case& c : cases) EXPECT_EQ(TMonitorGraph::CountAxisMax(c.largest), c.top) << c.largest;
}
