#pragma once
// A page of the main window whose real class has not been written yet: shows
// its name, holds no controls.

#include <QWidget>

class TPlaceholderPage : public QWidget {
  Q_OBJECT
 public:
  explicit TPlaceholderPage(const QString& caption, QWidget* parent = nullptr);
};
