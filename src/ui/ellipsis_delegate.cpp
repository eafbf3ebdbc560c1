/*
 * Builds a grid cell's editor as a frameless line edit with a "…" tool button beside it, with the
 * edit taking focus for the whole editor. setEditorData and setModelData reach the line edit
 * through findChild and pass the EditRole text in and out as a string.
 */
#include "ui/ellipsis_delegate.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

QWidget* TEllipsisDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                         const QModelIndex& index) const {
  auto* editor = new QWidget(parent);
  editor->setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(editor);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* text = new QLineEdit(editor);
  text->setFrame(false);
  auto* button = new QToolButton(editor);
  button->setText(QStringLiteral("…"));
  button->setObjectName(QStringLiteral("EllipsisButton"));
  layout->addWidget(text, 1);
  layout->addWidget(button);
  editor->setFocusProxy(text);
  const int row = index.row();
  // The signals are emitted from a const method, hence the cast. The row is captured when the
  // editor is made, not when the button is clicked.
  auto* self = const_cast<TEllipsisDelegate*>(this);
  connect(button, &QToolButton::clicked, self, [self, editor, row] {
    emit self->commitData(editor);
    emit self->closeEditor(editor, QAbstractItemDelegate::NoHint);
    emit self->EllipsisClicked(row);
  });
  return editor;
}

void TEllipsisDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* text = editor->findChild<QLineEdit*>()) text->setText(index.data(Qt::EditRole).toString());
}

void TEllipsisDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* text = editor->findChild<QLineEdit*>()) model->setData(index, text->text(), Qt::EditRole);
}
