#pragma once
// A box that takes one key, with its modifiers, as a sound pad's hot key:
// pressing a key sets it, Backspace clears it. Main thread.

#include <QLineEdit>

class THotKeyEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit THotKeyEdit(QWidget* parent = nullptr);
  // A Qt key combined with modifier bits; 0 for none.
  int HotKey() const { return FKey; }
  void SetHotKey(int key);

 signals:
  void Changed(int key);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  int FKey = 0;
};
