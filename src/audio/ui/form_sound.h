#pragma once
// The サウンド page. Holds no controls yet: its parts come with their own work.

#include <QWidget>

class TFormSound : public QWidget {
  Q_OBJECT
 public:
  explicit TFormSound(QWidget* parent = nullptr);
};
