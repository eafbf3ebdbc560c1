/*
 * Shows an error text in a read-only box inside a non-modal window. ShowError replaces the text
 * and shows the window only if it is hidden. Close merely hides the window, so the same dialog is
 * reused for each later error.
 */
#include "app/ui/error_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TErrorDialog::TErrorDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("エラー"));
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("エラーが発生しました。"), this));
  EditError = new QPlainTextEdit(this);
  EditError->setReadOnly(true);
  layout->addWidget(EditError);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
  layout->addWidget(buttons);
  resize(420, 220);
}

void TErrorDialog::ShowError(const QString& text) {
  EditError->setPlainText(text);
  if (!isVisible()) show();
}

QString TErrorDialog::Text() const { return EditError->toPlainText(); }
