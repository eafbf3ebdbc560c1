#include "audio/ui/form_internal.h"

#include <QLabel>
#include <QVBoxLayout>

TFormInternal::TFormInternal(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("インターナル"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(windowTitle(), this);
  label->setAlignment(Qt::AlignCenter);
  label->setEnabled(false);
  layout->addWidget(label);
}
