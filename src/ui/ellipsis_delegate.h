#pragma once
// Editor for a property grid value that has a "…" button beside its text
// (the genre item). The button commits the typed text, closes the editor and
// reports the row, so a dialog can then set the value without the editor
// writing its old text back over it.

#include <QStyledItemDelegate>

class TEllipsisDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  explicit TEllipsisDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 signals:
  void EllipsisClicked(int row);
};
