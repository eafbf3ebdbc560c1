#pragma once
// The choice of the output device the virtual mix captures ("バーチャルミックス
// 設定"). Lives from start-up to exit; NextNone and LastID are kept by the
// settings store ("VMixNextNone", "VMixLastID"). Main thread.

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class TOrrinControl;

class TDialogSelectLoopback : public QDialog {
  Q_OBJECT
 public:
  explicit TDialogSelectLoopback(QWidget* parent = nullptr);

  QListWidget* ListBox1;
  QPushButton* BitBtn1;
  QCheckBox* NextNone;
  QLabel* Label1;
  QString LastID;

  // Fills the list from the library's devices ("ID=name" items, only the
  // name shown) and selects the last item whose ID is LastID, else the first.
  void FormShow(TOrrinControl& orrin);
  // LastID := the selected item's ID; closes the dialog.
  void BitBtn1Click();
  // Index of the selected item, 0 when none.
  int SelectedIndex() const;
  // The device the suppressed dialog would take: the last whose ID is LastID, else 0.
  static int IndexOfId(TOrrinControl& orrin, const QString& id);
};
