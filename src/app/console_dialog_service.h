#pragma once
// Dialogs for unattended runs (--headless): texts go to standard error, a
// question is answered Yes (the default choice of every box a start asks), an
// input box is cancelled. Never waits for anyone.

#include "app/dialog_service.h"

class TConsoleDialogService : public TDialogService {
 public:
  void ShowMessage(const QString& text) override;
  bool AskYesNo(const QString& text, const QString& caption, TIcon icon) override;
  void ShowBox(const QString& text, const QString& caption, TIcon icon) override;
  std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                    const QString& initial) override;
  void ShowErrorDialog(const QString& text) override;
  bool Interactive() const override { return false; }
};
