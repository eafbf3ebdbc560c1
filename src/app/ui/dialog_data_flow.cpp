/*
 * Draws a live diagram of the audio path in five columns: sources, an effect chain, the master,
 * the encoder and the outputs. A state callback is read when the dialog is shown and then every
 * 250 ms while it is visible. paintEvent lays out boxes from that snapshot with Column, drawing
 * each arrow before its box so the boxes cover the arrow ends.
 */
#include "app/ui/dialog_data_flow.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

constexpr int kBoxW = 172;
constexpr int kBoxH = 54;
constexpr int kGapX = 46;
constexpr int kGapY = 12;
constexpr int kMargin = 16;

// One box: name, detail, a level bar when measured; grey when off.
void DrawNode(QPainter& p, const QRect& r, const TDataFlowNode& n) {
  p.setPen(QPen(n.On ? QColor(40, 110, 40) : QColor(140, 140, 140), 2));
  p.setBrush(n.On ? QColor(225, 245, 225) : QColor(235, 235, 235));
  p.drawRoundedRect(r, 6, 6);
  p.setPen(n.On ? Qt::black : QColor(120, 120, 120));
  QFont f = p.font();
  f.setBold(true);
  p.setFont(f);
  p.drawText(r.adjusted(6, 3, -6, 0), Qt::AlignLeft | Qt::AlignTop,
             n.Name + (n.On ? QString() : QStringLiteral(" (オフ)")));
  f.setBold(false);
  p.setFont(f);
  p.drawText(r.adjusted(6, 20, -6, 0), Qt::AlignLeft | Qt::AlignTop, n.Detail);
  if (n.Level >= 0) {
    const QRect bar(r.left() + 6, r.bottom() - 10, r.width() - 12, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(bar);
    p.setBrush(n.Level > 90 ? QColor(220, 40, 40) : QColor(40, 160, 40));
    // The bar fills in proportion to Level, capped at 100, and turns red above 90; a negative
    // Level draws no bar.
    p.drawRect(QRect(bar.left(), bar.top(), bar.width() * std::min(n.Level, 100) / 100, bar.height()));
  }
}

void DrawArrow(QPainter& p, QPoint from, QPoint to, bool on) {
  p.setPen(QPen(on ? QColor(40, 110, 40) : QColor(160, 160, 160), 2));
  p.drawLine(from, to);
  // d is the unit direction, and the max keeps a zero-length arrow from dividing by zero. The head
  // is a triangle 9 pixels back from the tip and 4 pixels either side along the normal n.
  const QPointF d = QPointF(to - from) / std::max(1.0, QLineF(from, to).length());
  const QPointF n(-d.y(), d.x());
  QPainterPath head;
  head.moveTo(to);
  head.lineTo(QPointF(to) - d * 9 + n * 4);
  head.lineTo(QPointF(to) - d * 9 - n * 4);
  head.closeSubpath();
  p.fillPath(head, on ? QColor(40, 110, 40) : QColor(160, 160, 160));
}

QRect Column(int column, int row, int rows, int height) {
  // Centres a column's rows vertically: with 3 rows in a 284-pixel height, top = (284 − 162 − 24)
  // / 2 = 49.
  const int top = (height - rows * kBoxH - (rows - 1) * kGapY) / 2;
  return QRect(kMargin + column * (kBoxW + kGapX), top + row * (kBoxH + kGapY), kBoxW, kBoxH);
}

}  // namespace

TDialogDataFlow::TDialogDataFlow(std::function<TDataFlowState()> source, QWidget* parent)
    : QDialog(parent), FSource(std::move(source)) {
  setWindowTitle(QStringLiteral("データフローダイアグラム"));
  setModal(false);
  Timer1 = new QTimer(this);
  Timer1->setInterval(250);
  connect(Timer1, &QTimer::timeout, this, &TDialogDataFlow::Refresh);
  // Room for five columns and four rows: 5 × 172 + 4 × 46 + 32 = 1076 wide by 4 × 54 + 3 × 12 + 32
  // = 284 high.
  setMinimumSize(5 * kBoxW + 4 * kGapX + 2 * kMargin, 4 * kBoxH + 3 * kGapY + 2 * kMargin);
  resize(minimumSize());
}

void TDialogDataFlow::Refresh() {
  if (FSource) FState = FSource();
  update();
}

void TDialogDataFlow::showEvent(QShowEvent* event) {
  // Refreshing before the timer starts gives the first paint the current state instead of waiting
  // 250 ms.
  Refresh();
  Timer1->start();
  QDialog::showEvent(event);
}

void TDialogDataFlow::hideEvent(QHideEvent* event) {
  Timer1->stop();
  QDialog::hideEvent(event);
}

void TDialogDataFlow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), palette().window());
  const int h = height();
  const TDataFlowState& s = FState;
  const QRect master = Column(2, 0, 1, h);
  const QRect encoder = Column(3, 0, 1, h);
  // Inputs, each into the first effect (or the master when there is none).
  const QRect firstEffect = s.Effects.isEmpty() ? master : Column(1, 0, s.Effects.size(), h);
  for (int i = 0; i < s.Sources.size(); ++i) {
    const QRect r = Column(0, i, s.Sources.size(), h);
    DrawArrow(p, QPoint(r.right(), r.center().y()), QPoint(firstEffect.left(), firstEffect.center().y()),
              s.Sources[i].On);
    DrawNode(p, r, s.Sources[i]);
  }
  // Effects in a chain, the last into the master.
  for (int i = 0; i < s.Effects.size(); ++i) {
    const QRect r = Column(1, i, s.Effects.size(), h);
    const QRect next = i + 1 < s.Effects.size() ? Column(1, i + 1, s.Effects.size(), h) : master;
    // Within the chain, arrows run down from one box's bottom to the next box's top; only the last
    // one goes across to the master.
    if (i + 1 < s.Effects.size())
      DrawArrow(p, QPoint(r.center().x(), r.bottom()), QPoint(next.center().x(), next.top()), true);
    else
      DrawArrow(p, QPoint(r.right(), r.center().y()), QPoint(next.left(), next.center().y()), true);
    DrawNode(p, r, s.Effects[i]);
  }
  DrawArrow(p, QPoint(master.right(), master.center().y()), QPoint(encoder.left(), encoder.center().y()),
            s.Encoder.On);
  // Master and encoder are drawn after the arrows that lead into them, so the boxes sit on top.
  DrawNode(p, master, s.Master);
  DrawNode(p, encoder, s.Encoder);
  for (int i = 0; i < s.Outputs.size(); ++i) {
    const QRect r = Column(4, i, s.Outputs.size(), h);
    DrawArrow(p, QPoint(encoder.right(), encoder.center().y()), QPoint(r.left(), r.center().y()),
              s.Outputs[i].On);
    DrawNode(p, r, s.Outputs[i]);
  }
}
