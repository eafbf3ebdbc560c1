#pragma once
// "ACMコーデックの変更": switches the system's MP3 codec between the two
// variants of the vendor codec, when their files are installed. On this
// platform no such codec file can exist, so both buttons stay disabled and
// the dialog only informs.

#include <QDialog>

class QLabel;
class QPushButton;

class TDialogACMMP3 : public QDialog {
  Q_OBJECT

 public:
  explicit TDialogACMMP3(QWidget* parent = nullptr);

  // Whether the named codec file is installed in the system's codec folder.
  static bool CodecFileAvailable(const QString& fileName);
  // Why there is nothing to switch here (the "..." button's tooltip too).
  static QString UnavailableReason();

  QPushButton* Button1;  // "l3codecp.acm"
  QPushButton* Button2;  // "l3codeca.acm"
  QLabel* LabelNote;
  QPushButton* ButtonOK;

 protected:
  void showEvent(QShowEvent* event) override;
};
