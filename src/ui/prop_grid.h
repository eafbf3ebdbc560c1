#pragma once
// A two-column property grid: caption and value rows found by item name, with
// disabled section header rows. Text items are edited in place; pick items
// choose from a fixed list.

#include <QHash>
#include <QStringList>
#include <QTableWidget>

class QComboBox;

class TPropGrid : public QTableWidget {
  Q_OBJECT
 public:
  explicit TPropGrid(QWidget* parent = nullptr);

  void AddSection(const QString& caption);
  void AddTextItem(const QString& name, const QString& caption);
  void AddPickItem(const QString& name, const QString& caption, const QStringList& choices);
  // A text item whose editor has a "…" button (EllipsisClicked).
  void AddEllipsisItem(const QString& name, const QString& caption);

  bool HasItem(const QString& name) const { return FRows.contains(name); }
  QString Value(const QString& name) const;
  void SetValue(const QString& name, const QString& value);
  void SetReadOnly(const QString& name, bool readOnly);
  void SetItemEnabled(const QString& name, bool enabled);
  // Names of the items in row order (section rows excluded).
  QStringList ItemNames() const;
  // Makes the first item the current row.
  void SelectFirstItem();

 signals:
  void ValueChanged(const QString& name);
  void EllipsisClicked(const QString& name);

 private:
  int AddRow(const QString& name, const QString& caption);
  QComboBox* Pick(const QString& name) const;

  QHash<QString, int> FRows;
  QStringList FOrder;
};
