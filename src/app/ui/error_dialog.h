#pragma once
// The error dialog: the text of the last error in a read-only box. Not modal,
// so the program keeps running while it is open.

#include <QDialog>

class QPlainTextEdit;

class TErrorDialog : public QDialog {
  Q_OBJECT
 public:
  explicit TErrorDialog(QWidget* parent = nullptr);
  void ShowError(const QString& text);
  QString Text() const;

  QPlainTextEdit* EditError;
};
