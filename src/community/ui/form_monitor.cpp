#include "community/ui/form_monitor.h"

#include <QLabel>
#include <QVBoxLayout>

TFormMonitor::TFormMonitor(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("モニタリング"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(windowTitle(), this);
  label->setAlignment(Qt::AlignCenter);
  label->setEnabled(false);
  layout->addWidget(label);
}
