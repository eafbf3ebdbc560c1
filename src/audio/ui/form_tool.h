#pragma once
// The ツール page. Holds no controls yet: its parts come with their own work.

#include <QWidget>

class TFormTool : public QWidget {
  Q_OBJECT
 public:
  explicit TFormTool(QWidget* parent = nullptr);
};
