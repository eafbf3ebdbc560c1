#pragma once
// The インターナル page. Holds no controls yet: its parts come with their own work.

#include <QWidget>

class TFormInternal : public QWidget {
  Q_OBJECT
 public:
  explicit TFormInternal(QWidget* parent = nullptr);
};
