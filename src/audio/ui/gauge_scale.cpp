#include "audio/ui/gauge_scale.h"

#include <QPainter>
#include <algorithm>

namespace {
struct Mark {
  const char* text;
  int level;  // tenths of a dB
};
constexpr Mark kMarks[] = {{"+0dB", 0}, {"-3dB", -30}, {"-10dB", -100}, {"-20dB", -200}, {"-40dB", -400}};
}  // namespace

TGaugeScale::TGaugeScale(QWidget* parent) : QWidget(parent) {
  QFont f = font();
  f.setPixelSize(10);
  setFont(f);
}

QSize TGaugeScale::sizeHint() const { return {fontMetrics().horizontalAdvance(QStringLiteral("-40dB")) + 4, 120}; }

void TGaugeScale::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int h = height();
  const int textH = fontMetrics().height();
  int freeFrom = 0;  // first pixel row below the last mark drawn
  for (const Mark& m : kMarks) {
    const int row = h - static_cast<int>((m.level + 400) / 400.0 * h);
    const int top = std::clamp(row - textH / 2, 0, h - textH);
    // On a short meter the marks near the top crowd; a mark that would
    // overlap the one above it is left out rather than drawn over it.
    if (top < freeFrom) continue;
    freeFrom = top + textH;
    p.drawText(QRect(0, top, width() - 2, textH), Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(m.text));
  }
}
