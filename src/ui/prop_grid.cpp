/*
 * Implements a two-column property table: column 0 holds read-only captions and column 1 holds
 * values. Rows are addressed by name through FRows (name to row) and FOrder (insertion order). A
 * value is either a text item carrying its name in Qt::UserRole, a combo box set as the cell
 * widget, or a text item with an ellipsis delegate on its row. Text edits arrive through
 * itemChanged and combo changes through currentTextChanged, and both are re-emitted as
 * ValueChanged(name).
 */
#include "ui/prop_grid.h"

#include <QComboBox>
#include <QHeaderView>

#include "ui/ellipsis_delegate.h"

TPropGrid::TPropGrid(QWidget* parent) : QTableWidget(0, 2, parent) {
  horizontalHeader()->hide();
  verticalHeader()->hide();
  horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  horizontalHeader()->setStretchLastSection(true);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::AllEditTriggers);
  // Captions and section cells carry no name, so only named value cells re-emit. Programmatic
  // setText from SetValue also passes through here and emits.
  connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() != 1) return;
    const QString name = item->data(Qt::UserRole).toString();
    if (!name.isEmpty()) emit ValueChanged(name);
  });
}

int TPropGrid::AddRow(const QString& name, const QString& caption) {
  // Rows are only appended, which keeps the row numbers stored in FRows valid. A duplicate name
  // maps to its latest row and appears twice in FOrder.
  const int row = rowCount();
  insertRow(row);
  auto* label = new QTableWidgetItem(caption);
  label->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  setItem(row, 0, label);
  // Sections pass an empty name, so they stay out of FRows and FOrder and are invisible to Value,
  // SetValue, ItemNames and SelectFirstItem.
  if (!name.isEmpty()) {
    FRows.insert(name, row);
    FOrder << name;
  }
  return row;
}

void TPropGrid::AddSection(const QString& caption) {
  const int row = AddRow(QString(), caption);
  QFont bold = font();
  bold.setBold(true);
  item(row, 0)->setFont(bold);
  item(row, 0)->setFlags(Qt::NoItemFlags);
  item(row, 0)->setBackground(palette().button());
  auto* rest = new QTableWidgetItem();
  rest->setFlags(Qt::NoItemFlags);
  rest->setBackground(palette().button());
  setItem(row, 1, rest);
}

void TPropGrid::AddTextItem(const QString& name, const QString& caption) {
  const int row = AddRow(name, caption);
  auto* value = new QTableWidgetItem();
  value->setData(Qt::UserRole, name);
  value->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
  // Signals are blocked so that placing the empty value item emits no ValueChanged.
  blockSignals(true);
  setItem(row, 1, value);
  blockSignals(false);
}

void TPropGrid::AddPickItem(const QString& name, const QString& caption, const QStringList& choices) {
  const int row = AddRow(name, caption);
  auto* combo = new QComboBox(this);
  combo->addItems(choices);
  combo->setFrame(false);
  setCellWidget(row, 1, combo);
  // Picks emit on every change of current text, including the ones SetValue makes.
  connect(combo, &QComboBox::currentTextChanged, this, [this, name] { emit ValueChanged(name); });
}

void TPropGrid::AddEllipsisItem(const QString& name, const QString& caption) {
  AddTextItem(name, caption);
  auto* delegate = new TEllipsisDelegate(this);
  // The delegate covers the whole row, caption cell included.
  setItemDelegateForRow(FRows.value(name), delegate);
  connect(delegate, &TEllipsisDelegate::EllipsisClicked, this, [this, name] { emit EllipsisClicked(name); });
}

QComboBox* TPropGrid::Pick(const QString& name) const {
  const int row = FRows.value(name, -1);
  return row < 0 ? nullptr : qobject_cast<QComboBox*>(cellWidget(row, 1));
}

QString TPropGrid::Value(const QString& name) const {
  const int row = FRows.value(name, -1);
  if (row < 0) return QString();
  if (QComboBox* combo = Pick(name)) return combo->currentText();
  return item(row, 1)->text();
}

void TPropGrid::SetValue(const QString& name, const QString& value) {
  const int row = FRows.value(name, -1);
  if (row < 0) return;
  if (QComboBox* combo = Pick(name)) {
    // MatchFixedString compares case-insensitively. A value missing from the choices leaves the
    // current selection unchanged.
    const int index = combo->findText(value, Qt::MatchFixedString);
    if (index >= 0) combo->setCurrentIndex(index);
    return;
  }
  item(row, 1)->setText(value);
}

void TPropGrid::SetReadOnly(const QString& name, bool readOnly) {
  const int row = FRows.value(name, -1);
  // Unknown names and pick rows are left as they are; only text items lose or regain
  // ItemIsEditable.
  if (row < 0 || Pick(name)) return;
  QTableWidgetItem* value = item(row, 1);
  Qt::ItemFlags flags = value->flags();
  flags.setFlag(Qt::ItemIsEditable, !readOnly);
  value->setFlags(flags);
}

void TPropGrid::SetItemEnabled(const QString& name, bool enabled) {
  const int row = FRows.value(name, -1);
  if (row < 0) return;
  if (QComboBox* combo = Pick(name)) {
    combo->setEnabled(enabled);
    return;
  }
  Qt::ItemFlags flags = item(row, 1)->flags();
  flags.setFlag(Qt::ItemIsEnabled, enabled);
  item(row, 1)->setFlags(flags);
}

QStringList TPropGrid::ItemNames() const { return FOrder; }

void TPropGrid::SelectFirstItem() {
  // Picks the first named row in insertion order, so section rows are skipped; an empty grid does
  // nothing.
  if (!FOrder.isEmpty()) setCurrentCell(FRows.value(FOrder.first()), 1);
}
