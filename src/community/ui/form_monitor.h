#pragma once
// The モニタリング page. Holds no controls yet: its parts come with their own work.

#include <QWidget>

class TFormMonitor : public QWidget {
  Q_OBJECT
 public:
  explicit TFormMonitor(QWidget* parent = nullptr);
};
