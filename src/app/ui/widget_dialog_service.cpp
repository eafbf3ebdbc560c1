/*
 * Implements the dialog service with modal Qt boxes parented to FParent: plain messages titled
 * with the application's display name, yes/no questions, captioned boxes, a text input, and errors
 * passed on to the error dialog.
 */
#include "app/ui/widget_dialog_service.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

#include "app/ui/error_dialog.h"

namespace {

QMessageBox::Icon BoxIcon(TDialogService::TIcon icon) {
  switch (icon) {
    case TDialogService::TIcon::Information: return QMessageBox::Information;
    case TDialogService::TIcon::Warning: return QMessageBox::Warning;
    case TDialogService::TIcon::Error: return QMessageBox::Critical;
    case TDialogService::TIcon::Question: return QMessageBox::Question;
  }
  // Reached only for an icon value outside the four cases, which then shows no icon.
  return QMessageBox::NoIcon;
}

}  // namespace

TWidgetDialogService::TWidgetDialogService(QWidget* parent, TErrorDialog* errorDialog)
    : FParent(parent), FErrorDialog(errorDialog) {}

void TWidgetDialogService::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, FParent);
  box.exec();
}

bool TWidgetDialogService::AskYesNo(const QString& text, const QString& caption, TIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No, FParent);
  // Anything but Yes returns false.
  return box.exec() == QMessageBox::Yes;
}

void TWidgetDialogService::ShowBox(const QString& text, const QString& caption, TIcon icon) {
  QMessageBox box(BoxIcon(icon), caption, text, QMessageBox::Ok, FParent);
  box.exec();
}

std::optional<QString> TWidgetDialogService::InputQuery(const QString& caption, const QString& prompt,
                                                        const QString& initial) {
  bool ok = false;
  const QString text = QInputDialog::getText(FParent, caption, prompt, QLineEdit::Normal, initial, &ok);
  // A cancelled input gives no value, so an accepted empty text stays distinct from a cancel.
  if (!ok) return std::nullopt;
  return text;
}

void TWidgetDialogService::ShowErrorDialog(const QString& text) { FErrorDialog->ShowError(text); }
