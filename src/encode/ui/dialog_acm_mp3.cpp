#include "encode/ui/dialog_acm_mp3.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDialogACMMP3::TDialogACMMP3(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("ACMコーデックの変更"));
  Button1 = new QPushButton(
      QStringLiteral("Fraunhofer IIS MPEG Audio Layer-3 ACM codec professional に変更"), this);
  Button2 = new QPushButton(QStringLiteral("Fraunhofer IIS MPEG Audio Layer-3 ACM codec advance に変更"), this);
  LabelNote = new QLabel(QStringLiteral("* レジストリに変更を加えます。注意して操作を行ってください。"), this);
  ButtonOK = new QPushButton(QStringLiteral("OK"), this);
  ButtonOK->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Button1);
  layout->addWidget(Button2);
  layout->addWidget(LabelNote);
  layout->addWidget(ButtonOK, 0, Qt::AlignRight);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
}

bool TDialogACMMP3::CodecFileAvailable(const QString& fileName) {
  // The variants are driver files of the Windows system folder, registered
  // in the Windows registry. Neither exists here; our codec is built in.
  (void)fileName;
  return false;
}

void TDialogACMMP3::showEvent(QShowEvent* event) {
  Button1->setEnabled(CodecFileAvailable(QStringLiteral("l3codecp.acm")));
  Button2->setEnabled(CodecFileAvailable(QStringLiteral("l3codeca.acm")));
  QDialog::showEvent(event);
}
