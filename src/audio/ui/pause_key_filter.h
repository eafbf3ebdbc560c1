#pragma once
// Application-wide: every key-down of the Pause key flips the live mute,
// whichever window has the focus. Install on the application object.

#include <QObject>

class TLiveMuteMirror;

class TPauseKeyFilter : public QObject {
  Q_OBJECT
 public:
  explicit TPauseKeyFilter(TLiveMuteMirror& mirror, QObject* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TLiveMuteMirror& FMirror;
};
