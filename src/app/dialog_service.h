#pragma once
// The boxes the broadcast logic shows. The main window implements it with
// real message boxes; tests answer them from a script, so no test ever waits
// on a modal box. Main thread only.

#include <QString>
#include <optional>

class TDialogService {
 public:
  enum class TIcon { Information, Warning, Error, Question };

  virtual ~TDialogService() = default;
  // Plain message box with an OK button.
  virtual void ShowMessage(const QString& text) = 0;
  // Yes/No box; true for Yes.
  virtual bool AskYesNo(const QString& text, const QString& caption, TIcon icon) = 0;
  // OK box with an icon and a caption.
  virtual void ShowBox(const QString& text, const QString& caption, TIcon icon) = 0;
  // Text input box; nothing when cancelled.
  virtual std::optional<QString> InputQuery(const QString& caption, const QString& prompt,
                                            const QString& initial) = 0;
  // The error dialog (not modal): replaces its text and shows it if hidden.
  virtual void ShowErrorDialog(const QString& text) = 0;
  // False where no one can answer (a run without a window answers questions
  // by itself): a question whose yes would lower a safeguard is not asked.
  virtual bool Interactive() const { return true; }
};
