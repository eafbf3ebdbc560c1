/*
 * Draws the monitor's three series as lines over the time window it reports (AxisMin to AxisMax),
 * with a count axis scaled by CountAxisMax to the largest visible point. paintEvent fills the
 * background, then draws the grid, the time and count labels, and each series clipped to the plot
 * rectangle. The widget holds only a reference to the monitor and draws whatever it holds whenever
 * it repaints. A context menu saves the widget's image as BMP or PNG.
 */
#include "community/ui/monitor_graph.h"

#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "community/listener_monitor.h"

namespace {

const QColor kSeriesColours[3] = {QColor(Qt::red), QColor(0, 160, 0), QColor(Qt::blue)};
const QColor kGrid(192, 192, 192);  // silver
const QColor kSubGrid(232, 232, 232);
// The grid step on the time axis, 300 s.
constexpr qint64 kTimeTick = 300;

}  // namespace

TMonitorGraph::TMonitorGraph(const TListenerMonitor& monitor, QWidget* parent)
    : QWidget(parent), FMonitor(monitor) {
  setMinimumSize(360, 160);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

qint32 TMonitorGraph::CountAxisMax(qint32 largest) {
  // Anything up to 5 shares the smallest scale, so an empty or quiet graph still has whole-number
  // steps.
  if (largest <= 5) return 5;
  // 1, 2 or 5 times a power of ten, the first at or above the largest count.
  qint64 step = 1;
  while (true) {
    for (qint64 m : {1, 2, 5}) {
      if (m * step >= largest) return static_cast<qint32>(std::min<qint64>(m * step, 2147483647));
    }
    step *= 10;
  }
}

void TMonitorGraph::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), Qt::white);
  const QFontMetrics fm = p.fontMetrics();
  const qint64 xMin = FMonitor.AxisMin(), xMax = FMonitor.AxisMax();
  qint32 largest = 0;
  // Only points inside the time window count towards the scale, so old peaks outside it do not
  // flatten the lines.
  for (int i = 0; i < 3; ++i)
    for (const TSeriesPoint& pt : FMonitor.Series(i))
      if (pt.X >= xMin && pt.X <= xMax) largest = std::max(largest, pt.Y);
  const qint32 yMax = CountAxisMax(largest);

  // The left margin fits the widest count label, which is yMax itself.
  const int left = fm.horizontalAdvance(QString::number(yMax)) + 10;
  const QRect plot(left, 8, width() - left - 14, height() - 8 - fm.height() - 8);
  // A widget too small or an empty time span leaves only the background; the check also keeps px
  // from dividing by zero.
  if (plot.width() < 20 || plot.height() < 20 || xMax <= xMin) return;
  const auto px = [&](qint64 x) {
    // A linear map, e.g. xMin 0, xMax 3600, a 600 px plot starting at 40: x 1800 maps to 340.
    return plot.left() + double(x - xMin) * plot.width() / double(xMax - xMin);
  };
  const auto py = [&](double y) { return plot.bottom() - y * plot.height() / double(yMax); };

  // Grid: a line every 300 s and a sub-line between; five count divisions, each halved.
  const qint64 firstTick = (xMin + kTimeTick - 1) / kTimeTick * kTimeTick;
  p.setPen(kSubGrid);
  // Sub-lines fall half a tick before each tick, starting one before firstTick; those before xMin
  // are skipped.
  for (qint64 x = firstTick - kTimeTick / 2; x <= xMax; x += kTimeTick)
    if (x >= xMin) p.drawLine(QPointF(px(x), plot.top()), QPointF(px(x), plot.bottom()));
  // Odd tenths give the lines halving each of the five count divisions.
  for (int i = 1; i < 10; i += 2)
    p.drawLine(QPointF(plot.left(), py(yMax * i / 10.0)), QPointF(plot.right(), py(yMax * i / 10.0)));
  p.setPen(kGrid);
  for (qint64 x = firstTick; x <= xMax; x += kTimeTick)
    p.drawLine(QPointF(px(x), plot.top()), QPointF(px(x), plot.bottom()));
  for (int i = 0; i <= 5; ++i)
    p.drawLine(QPointF(plot.left(), py(yMax * i / 5.0)), QPointF(plot.right(), py(yMax * i / 5.0)));
  p.drawRect(plot);

  // Labels: hour:minute on every other time tick (every 10 minutes) so they never crowd.
  p.setPen(Qt::black);
  for (qint64 x = firstTick; x <= xMax; x += kTimeTick) {
    // Only ticks at even multiples of 300 s, i.e. every 600 s, get a label.
    if ((x / kTimeTick) % 2 != 0) continue;
    const QString label = TListenerMonitor::AxisLabel(x);
    const int w = fm.horizontalAdvance(label);
    // The label is centred on its tick but clamped to stay inside the widget.
    p.drawText(QPointF(std::clamp<double>(px(x) - w / 2.0, 0, width() - w), plot.bottom() + 4 + fm.ascent()),
               label);
  }
  for (int i = 0; i <= 5; ++i) {
    // Integer division in qint64, e.g. yMax 50 gives 0, 10, 20, 30, 40, 50, and yMax 5 gives steps
    // of 1.
    const QString label = QString::number(qint64(yMax) * i / 5);
    p.drawText(QPointF(left - 6 - fm.horizontalAdvance(label), py(yMax * i / 5.0) + fm.ascent() / 2.0 - 1),
               label);
  }

  // Series, clipped to the window.
  p.setClipRect(plot.adjusted(0, -1, 1, 1));
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 3; ++i) {
    QPainterPath path;
    // The first visible point starts the path and later ones join it; a series with no visible
    // point draws nothing.
    bool first = true;
    for (const TSeriesPoint& pt : FMonitor.Series(i)) {
      if (pt.X < xMin || pt.X > xMax) continue;
      const QPointF at(px(pt.X), py(pt.Y));
      if (first)
        path.moveTo(at);
      else
        path.lineTo(at);
      first = false;
    }
    p.setPen(QPen(kSeriesColours[i], 2));
    p.drawPath(path);
  }
}

void TMonitorGraph::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("名前を付けて保存(&S)..."), this, &TMonitorGraph::SaveAsClick);
  menu.exec(event->globalPos());
}

bool TMonitorGraph::SaveTo(const QString& fileName) {
  // The suffix picks the format, ignoring case; anything but png is saved as BMP.
  const bool png = QFileInfo(fileName).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0;
  // grab renders the widget as shown; RGB32 drops any alpha channel before saving.
  return grab().toImage().convertToFormat(QImage::Format_RGB32).save(fileName, png ? "PNG" : "BMP");
}

void TMonitorGraph::SaveAsClick() {
  QFileDialog dialog(this, QStringLiteral("名前を付けて保存"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without a suffix gets .bmp.
  dialog.setDefaultSuffix(QStringLiteral("bmp"));
  dialog.setNameFilters({QStringLiteral("ビットマップ (*.bmp)"), QStringLiteral("PNG (*.png)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  if (!SaveTo(dialog.selectedFiles().first()))
    QMessageBox::warning(this, QStringLiteral("エラー"), QStringLiteral("保存できませんでした。"));
}
