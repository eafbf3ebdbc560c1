/*
 * Shows a dialog with four exclusive sources for the custom title: a URL, a file, a window class,
 * or disabled. LoadFrom copies a TCustomMetaSource into the controls, and ApplyTo reads them back,
 * so a caller runs the dialog between those two calls. All three texts are stored and written back
 * whichever source is chosen, so switching the choice keeps what was typed for the others.
 */
#include "ui/dialog_custom_metadata.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TDialogCustomMetadata::TDialogCustomMetadata(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("カスタムメタデータ"));
  auto* group = new QGroupBox(QStringLiteral("ソース"), this);
  auto* grid = new QGridLayout(group);
  RadioURL = new QRadioButton(QStringLiteral("URL"), group);
  EditURL = new QLineEdit(group);
  RadioFile = new QRadioButton(QStringLiteral("ファイル"), group);
  EditFile = new QLineEdit(group);
  ButtonFile = new QPushButton(QStringLiteral("..."), group);
  RadioWindowClass = new QRadioButton(QStringLiteral("ウインドウクラス"), group);
  EditWindowClass = new QLineEdit(group);
  RadioDisabled = new QRadioButton(QStringLiteral("無効"), group);
  // Disabled stays checked until LoadFrom says otherwise; the four radios share one parent, so Qt
  // keeps only one of them checked.
  RadioDisabled->setChecked(true);
  grid->addWidget(RadioURL, 0, 0);
  grid->addWidget(EditURL, 0, 1, 1, 2);
  grid->addWidget(RadioFile, 1, 0);
  grid->addWidget(EditFile, 1, 1);
  grid->addWidget(ButtonFile, 1, 2);
  grid->addWidget(RadioWindowClass, 2, 0);
  grid->addWidget(EditWindowClass, 2, 1, 1, 2);
  grid->addWidget(RadioDisabled, 3, 0);

  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  // Enter accepts the dialog through OK.
  ButtonOK->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ButtonOK);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(group);
  layout->addLayout(buttons);

  connect(ButtonFile, &QPushButton::clicked, this, &TDialogCustomMetadata::ButtonFileClick);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TDialogCustomMetadata::ButtonFileClick() {
  // Opens at whatever path is currently typed; a cancelled dialog returns an empty name, and the
  // old text stays.
  const QString name =
      QFileDialog::getOpenFileName(this, QString(), EditFile->text(), QStringLiteral("すべてのファイル (*)"));
  if (!name.isEmpty()) EditFile->setText(name);
}

void TDialogCustomMetadata::LoadFrom(const TCustomMetaSource& source) {
  EditURL->setText(source.Url);
  EditFile->setText(source.FileName);
  EditWindowClass->setText(source.WindowClass);
  switch (source.Kind) {
    case TCustomMetaKind::Url: RadioURL->setChecked(true); break;
    case TCustomMetaKind::File: RadioFile->setChecked(true); break;
    case TCustomMetaKind::WindowClass: RadioWindowClass->setChecked(true); break;
    case TCustomMetaKind::Disabled: RadioDisabled->setChecked(true); break;
  }
}

void TDialogCustomMetadata::ApplyTo(TCustomMetaSource& source) const {
  source.Url = EditURL->text();
  source.FileName = EditFile->text();
  source.WindowClass = EditWindowClass->text();
  // Disabled is the fallback when none of the other three is checked.
  source.Kind = RadioURL->isChecked()           ? TCustomMetaKind::Url
                : RadioFile->isChecked()        ? TCustomMetaKind::File
                : RadioWindowClass->isChecked() ? TCustomMetaKind::WindowClass
                                                : TCustomMetaKind::Disabled;
}
