#include "audio/ui/pause_key_filter.h"

#include <QKeyEvent>

#include "audio/live_mute_mirror.h"

TPauseKeyFilter::TPauseKeyFilter(TLiveMuteMirror& mirror, QObject* parent) : QObject(parent), FMirror(mirror) {}

bool TPauseKeyFilter::eventFilter(QObject* watched, QEvent* event) {
  // A key event reaches the filter once per receiver on its way up the widget
  // tree; only the first delivery (to a widget that is a window's focus or the
  // window itself) counts, so take it where it is spontaneous.
  if (event->type() == QEvent::KeyPress && event->spontaneous()) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Pause) {
      FMirror.Toggle();
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}
