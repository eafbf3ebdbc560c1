// The main window's application-wide key hook: the sound pads' hot keys.
// (The Pause key's live mute is a filter of its own, see form1_audio.cpp.)
#include <QApplication>
#include <QKeyEvent>

#include "app/ui/form1.h"
#include "audio/sound_pad_keys.h"

void TForm1::SetSoundPads(TSoundPadKeys* pads) { FSoundPads = pads; }

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // A key travels from the window to the focus widget and up its parents,
  // passing this filter at each step; the window's delivery is the one that
  // stands for the key itself.
  if (event->type() == QEvent::KeyRelease && watched->isWindowType())
    ApplicationEvents1Message(static_cast<QKeyEvent*>(event));
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::ApplicationEvents1Message(const QKeyEvent* key) {
  if (!FSoundPads || key->isAutoRepeat() || !FSoundPads->HotKeysEnabled()) return;
  // The released key alone, without modifiers: a hot key set with a modifier
  // never matches, and every pad sharing the key plays.
  const int released = key->key();
  for (int pad = 1; pad <= TSoundPadKeys::kPadCount; ++pad) {
    if (FSoundPads->HotKey(pad) != released) continue;
    try {
      FSoundPads->PlayClick(pad);
    } catch (...) {
      // A pad that fails to play must not stop the others or reach the error dialog.
    }
  }
}
