#pragma once
// The dialog service over real Qt message boxes and the error dialog.

#include "app/dialog_service.h"

class QWidget;
class TErrorDialog;

class TWidgetDialogService : public TDialogService {
 public:
  // parent: the main window (boxes centre on it); errorDialog is not owned.
  TWidgetDialogService(QWidget* parent, TErrorDialog* errorDialog);
  void ShowMessage(const QString& text) override;
  bool AskYesNo(const QString& text, const QString& caption, TIcon icon) override;
  void ShowBox(const QString& text, const QString& caption, TIcon icon) override;
  std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                    const QString& initial) override;
  void ShowErrorDialog(const QString& text) override;

 private:
  QWidget* FParent;
  TErrorDialog* FErrorDialog;
};
