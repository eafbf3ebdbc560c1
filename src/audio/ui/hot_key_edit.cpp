#include "audio/ui/hot_key_edit.h"

#include <QKeyEvent>
#include <QKeySequence>

THotKeyEdit::THotKeyEdit(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);  // typing goes through keyPressEvent, never into the text
  setPlaceholderText(QStringLiteral("なし"));
}

void THotKeyEdit::SetHotKey(int key) {
  FKey = key;
  setText(key ? QKeySequence(key).toString(QKeySequence::NativeText) : QString());
  emit Changed(key);
}

void THotKeyEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
    SetHotKey(0);
    return;
  }
  // A modifier alone is not a hot key yet; Tab keeps moving the focus.
  if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta ||
      key == Qt::Key_Tab || key == Qt::Key_Backtab || key == 0 || key == Qt::Key_unknown) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  const auto mods = event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  SetHotKey(key | int(mods));
}
