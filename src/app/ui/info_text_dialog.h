#pragma once
// A small window with a read-only text and a close button: the version and
// licence notice, and the encoder engines.

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TInfoTextDialog : public QDialog {
  Q_OBJECT
 public:
  TInfoTextDialog(const QString& caption, const QString& text, QWidget* parent = nullptr);
  QString Text() const;

  QPlainTextEdit* Memo;
  QPushButton* ButtonOK;
};
