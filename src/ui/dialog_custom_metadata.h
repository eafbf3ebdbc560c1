#pragma once
// "カスタムメタデータ": where the custom title comes from (a URL, a file,
// another program's window) or nothing.

#include <QDialog>

#include "net/custom_meta_source.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

class TDialogCustomMetadata : public QDialog {
  Q_OBJECT
 public:
  explicit TDialogCustomMetadata(QWidget* parent = nullptr);

  // The choice shown by the controls, and back.
  void LoadFrom(const TCustomMetaSource& source);
  void ApplyTo(TCustomMetaSource& source) const;

  void ButtonFileClick();

  QRadioButton* RadioURL;
  QLineEdit* EditURL;
  QRadioButton* RadioFile;
  QLineEdit* EditFile;
  QPushButton* ButtonFile;
  QRadioButton* RadioWindowClass;
  QLineEdit* EditWindowClass;
  QRadioButton* RadioDisabled;
  QPushButton* ButtonOK;
};
