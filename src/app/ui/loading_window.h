#pragma once
// The small window shown over the page area while the delayed start-up puts
// the pages into their tabs.

#include <QFrame>

class TLoadingWindow : public QFrame {
  Q_OBJECT
 public:
  // Shows itself centred over `over` (a child of a visible window).
  explicit TLoadingWindow(QWidget* over);
};
