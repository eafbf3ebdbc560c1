#include "audio/ui/form_sound.h"

#include <QLabel>
#include <QVBoxLayout>

TFormSound::TFormSound(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("サウンド"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(windowTitle(), this);
  label->setAlignment(Qt::AlignCenter);
  label->setEnabled(false);
  layout->addWidget(label);
}
