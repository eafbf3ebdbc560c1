#include "audio/ui/form_tool.h"

#include <QLabel>
#include <QVBoxLayout>

TFormTool::TFormTool(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("ツール"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(windowTitle(), this);
  label->setAlignment(Qt::AlignCenter);
  label->setEnabled(false);
  layout->addWidget(label);
}
