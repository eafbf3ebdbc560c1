/*
 * Builds the Monitoring page over a TListenerMonitor: either one passed in, or one it creates with
 * its own poll, both parented to the page. Build lays out the gauges, labels, index lamp, time box
 * and graph. It then connects the monitor's Changed signal to MonitorChanged and calls it once so
 * the page starts in step. MonitorChanged copies the three counts into gauges and labels and asks
 * the graph to repaint; the graph reads the monitor itself.
 */
#include "community/ui/form_monitor.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "community/listener_monitor.h"
#include "community/listener_poll.h"
#include "community/ui/monitor_graph.h"

namespace {

QProgressBar* Gauge(const QColor& colour) {
  auto* g = new QProgressBar;
  // The range is fixed at the monitor's gauge maximum; MonitorChanged clamps counts into it.
  g->setRange(0, TListenerMonitor::kGaugeMax);
  g->setValue(0);
  g->setTextVisible(false);
  g->setFixedHeight(16);
  g->setStyleSheet(QStringLiteral("QProgressBar { border: 1px solid #999; background: white; }"
                                  "QProgressBar::chunk { background: %1; }")
                       .arg(colour.name()));
  return g;
}

QLabel* Number() {
  auto* l = new QLabel(QStringLiteral("0"));
  l->setMinimumWidth(56);
  l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return l;
}

// A legend panel: a coloured bar and the series' name.
QWidget* Legend(const QString& name, const QColor& colour) {
  auto* panel = new QFrame;
  panel->setFrameShape(QFrame::StyledPanel);
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(6, 2, 6, 2);
  auto* swatch = new QFrame;
  swatch->setFixedSize(18, 4);
  swatch->setStyleSheet(QStringLiteral("background: %1;").arg(colour.name()));
  row->addWidget(swatch);
  row->addWidget(new QLabel(name));
  return panel;
}

}  // namespace

TFormMonitor::TFormMonitor(TListenerMonitor& monitor, QWidget* parent) : QWidget(parent), FMonitor(monitor) {
  Build();
}

// FOwnPoll is declared before FMonitor, so its nullptr initialiser runs first and the value
// OwnMonitor stores is kept; swapping the declarations would reset it.
TFormMonitor::TFormMonitor(QWidget* parent) : QWidget(parent), FMonitor(*OwnMonitor()) { Build(); }

TListenerMonitor* TFormMonitor::OwnMonitor() {
  FOwnPoll = new TListenerPoll(this);
  // Both objects are children of the page, so Qt deletes them with it.
  return new TListenerMonitor(FOwnPoll, this);
}

void TFormMonitor::Build() {
  setWindowTitle(QStringLiteral("モニタリング"));
  auto* page = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  auto* counts = new QGroupBox(QStringLiteral("リスナー"));
  auto* grid = new QGridLayout(counts);
  GaugeListener = Gauge(Qt::red);
  GaugeTotalListener = Gauge(QColor(0, 160, 0));
  GaugeMAXListener = Gauge(Qt::blue);
  LabelListener = Number();
  LabelTotalListener = Number();
  LabelMAXListener = Number();
  const struct {
    const char* name;
    QProgressBar* gauge;
    QLabel* label;
  } rows[] = {{"リスナー数", GaugeListener, LabelListener},
              {"延べリスナー数", GaugeTotalListener, LabelTotalListener},
              {"MAXリスナー数", GaugeMAXListener, LabelMAXListener}};
  for (int i = 0; i < 3; ++i) {
    grid->addWidget(new QLabel(QString::fromUtf8(rows[i].name)), i, 0);
    grid->addWidget(rows[i].gauge, i, 1);
    grid->addWidget(rows[i].label, i, 2);
  }
  grid->setColumnStretch(1, 1);
  top->addWidget(counts, 3);

  auto* side = new QVBoxLayout;
  RadioIndex = new QRadioButton(QStringLiteral("ねとらじのインデックスに載っています"));
  // Non-exclusive and disabled, it acts as a lamp the user cannot click; only MonitorChanged sets
  // it.
  RadioIndex->setAutoExclusive(false);
  RadioIndex->setEnabled(false);
  RadioIndex->setToolTip(QStringLiteral("放送中の番組がねとらじのインデックスに載ると点灯します"));
  side->addWidget(RadioIndex);
  auto* timeRow = new QHBoxLayout;
  timeRow->addWidget(new QLabel(QStringLiteral("放送時間")));
  EditTime = new QLineEdit;
  EditTime->setReadOnly(true);
  timeRow->addWidget(EditTime, 1);
  side->addLayout(timeRow);
  CheckReset = new QCheckBox(QStringLiteral("放送終了後にリセットしない"));
  side->addWidget(CheckReset);
  side->addStretch(1);
  top->addLayout(side, 2);
  page->addLayout(top);

  XYGraph1 = new TMonitorGraph(FMonitor);
  page->addWidget(XYGraph1, 1);
  auto* legend = new QHBoxLayout;
  legend->addStretch(1);
  legend->addWidget(Legend(QStringLiteral("Peak"), Qt::red));
  legend->addWidget(Legend(QStringLiteral("Total"), QColor(0, 160, 0)));
  legend->addWidget(Legend(QStringLiteral("MAX"), Qt::blue));
  page->addLayout(legend);

  // The box takes the monitor's flag before the toggled connection exists, so this does not call
  // CheckResetClick.
  CheckReset->setChecked(FMonitor.KeepAfterEnd);
  connect(CheckReset, &QCheckBox::toggled, this, &TFormMonitor::CheckResetClick);
  connect(&FMonitor, &TListenerMonitor::Changed, this, &TFormMonitor::MonitorChanged);
  // Called once so the page shows the current state without waiting for the first Changed.
  MonitorChanged();
}

void TFormMonitor::CheckResetClick() { FMonitor.KeepAfterEnd = CheckReset->isChecked(); }

void TFormMonitor::MonitorChanged() {
  QProgressBar* gauges[] = {GaugeListener, GaugeTotalListener, GaugeMAXListener};
  QLabel* labels[] = {LabelListener, LabelTotalListener, LabelMAXListener};
  for (int i = 0; i < 3; ++i) {
    const qint32 v = FMonitor.Value(i);
    // The bar is clamped to 0..kGaugeMax while the label shows the raw count; e.g. with a maximum
    // of 200, a count of 250 fills the bar and reads 250.
    gauges[i]->setValue(std::clamp<qint32>(v, 0, TListenerMonitor::kGaugeMax));
    labels[i]->setText(QString::number(v));
  }
  RadioIndex->setChecked(FMonitor.Listed());
  RadioIndex->setEnabled(FMonitor.Listed());
  // The text is set only when it differs, so an unchanged time does not reset the box's cursor or
  // selection.
  if (EditTime->text() != FMonitor.TimeText()) EditTime->setText(FMonitor.TimeText());
  // update schedules a repaint; the graph reads the series from the monitor in paintEvent.
  XYGraph1->update();
}
