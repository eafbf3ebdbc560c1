/*
 * Builds the codec-switch dialog: two switch buttons, a note with the reason nothing can switch,
 * and OK, which accepts. The buttons' state is not fixed here. Each time the dialog is shown,
 * showEvent asks CodecFileAvailable about each button's file, enables the button only on true, and
 * otherwise gives it the reason as tooltip. The check answers false for any name, so both buttons
 * stay disabled.
 */
#include "encode/ui/dialog_acm_mp3.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDialogACMMP3::TDialogACMMP3(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("ACMコーデックの変更"));
  Button1 = new QPushButton(QStringLiteral("Fraunhofer IIS MPEG Audio Layer-3 ACM codec professional に変更"),
                            this);
  Button2 =
      new QPushButton(QStringLiteral("Fraunhofer IIS MPEG Audio Layer-3 ACM codec advance に変更"), this);
  LabelNote = new QLabel(UnavailableReason(), this);
  LabelNote->setWordWrap(true);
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

QString TDialogACMMP3::UnavailableReason() {
  return QStringLiteral(
      "このシステムの MP3 コーデックは内蔵の1種類（libmp3lame）だけなので、切り替えるものはありません。"
      "形式はストリームページの一覧から選べます。");
}

void TDialogACMMP3::showEvent(QShowEvent* event) {
  // Button1 is checked against the first file name and Button2 against the second. This runs on
  // every show, so the buttons follow the answer of that moment.
  for (QPushButton* b : {Button1, Button2}) {
    const bool there =
        CodecFileAvailable(b == Button1 ? QStringLiteral("l3codecp.acm") : QStringLiteral("l3codeca.acm"));
    b->setEnabled(there);
    b->setToolTip(there ? QString() : UnavailableReason());
  }
  QDialog::showEvent(event);
}
