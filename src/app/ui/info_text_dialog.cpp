/*
 * Builds a dialog that deletes itself on close, with the caption as title, the text read-only and
 * wrapped to the window width, and a default close button; Text reads back what the memo holds.
 */
#include "app/ui/info_text_dialog.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TInfoTextDialog::TInfoTextDialog(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(caption);
  setAttribute(Qt::WA_DeleteOnClose);
  Memo = new QPlainTextEdit(this);
  Memo->setReadOnly(true);
  Memo->setPlainText(text);
  Memo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  // Japanese has no blanks to break at.
  Memo->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Wrapping at the widget width leaves nothing to scroll sideways, so the horizontal bar stays
  // off.
  Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ButtonOK = new QPushButton(QStringLiteral("閉じる"), this);
  ButtonOK->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Memo);
  layout->addWidget(ButtonOK, 0, Qt::AlignRight);
  connect(ButtonOK, &QPushButton::clicked, this, &QDialog::accept);
  resize(600, 520);
}

QString TInfoTextDialog::Text() const { return Memo->toPlainText(); }
