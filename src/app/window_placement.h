#pragma once
// Where the main window goes on the screens at hand: a remembered size or
// position (from another screen, a larger resolution, or a larger font)
// that does not fit is brought onto the work area.

#include <QList>
#include <QRect>
#include <QSize>

class TWindowPlacement {
 public:
  // `window`: the remembered client geometry; `workArea`: the screen minus
  // its panels; `frame`: what the window manager adds around the client
  // (left+right, title+bottom); `minimum`: the window's own minimum client
  // size. The result keeps the position and size where they fit; a size
  // larger than the work area shrinks (never below `minimum`), and a window
  // hanging off any edge moves back inside. An empty or invalid `window`
  // becomes the default size centred on the work area.
  static QRect Clamp(const QRect& window, const QRect& workArea, const QSize& frame, const QSize& minimum,
                     const QSize& defaultSize);

  // The work area that holds the centre of `window`, else the first one
  // (the primary screen); an empty list gives an empty rectangle.
  static QRect ScreenFor(const QRect& window, const QList<QRect>& workAreas);
};
