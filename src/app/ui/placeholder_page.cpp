/*
 * Builds a page whose window title and single greyed, centred label are both the given caption.
 */
#include "app/ui/placeholder_page.h"

#include <QLabel>
#include <QVBoxLayout>

TPlaceholderPage::TPlaceholderPage(const QString& caption, QWidget* parent) : QWidget(parent) {
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(caption, this);
  label->setAlignment(Qt::AlignCenter);
  label->setEnabled(false);
  layout->addWidget(label);
}
