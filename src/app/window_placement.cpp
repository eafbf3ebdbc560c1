#include "app/window_placement.h"

#include <algorithm>

QRect TWindowPlacement::Clamp(const QRect& window, const QRect& workArea, const QSize& frame,
                              const QSize& minimum, const QSize& defaultSize) {
  if (workArea.isEmpty()) return window;
  // The largest client area that fits inside the work area with its frame.
  const QSize room = (workArea.size() - frame).expandedTo(QSize(1, 1));
  const bool remembered = window.isValid() && !window.isEmpty();
  QSize size = remembered ? window.size() : defaultSize;
  size = size.boundedTo(room).expandedTo(minimum);
  // The frame's top-left is what has to stay on the screen; the client sits
  // inside it (half the side frame left, the title bar above).
  const int frameLeft = frame.width() / 2;
  const int frameTop = frame.height() - frame.width() / 2;
  int x = remembered ? window.left() - frameLeft
                     : workArea.left() + (workArea.width() - size.width() - frame.width()) / 2;
  int y = remembered ? window.top() - frameTop
                     : workArea.top() + (workArea.height() - size.height() - frame.height()) / 2;
  const int outerW = size.width() + frame.width();
  const int outerH = size.height() + frame.height();
  x = std::min(x, workArea.left() + workArea.width() - outerW);
  y = std::min(y, workArea.top() + workArea.height() - outerH);
  // A window larger than the work area (its minimum) keeps its title bar
  // and left edge on the screen.
  x = std::max(x, workArea.left());
  y = std::max(y, workArea.top());
  return QRect(QPoint(x + frameLeft, y + frameTop), size);
}

QRect TWindowPlacement::ScreenFor(const QRect& window, const QList<QRect>& workAreas) {
  if (workAreas.isEmpty()) return {};
  const QPoint centre = window.center();
  for (const QRect& area : workAreas)
    if (area.contains(centre)) return area;
  return workAreas.first();
}
