#pragma once
// The congestion dialog's list of relays as a table model: the view asks for
// row N and gets relay N of JamList. Rows appear only when a fetch publishes
// its whole list. User-interface thread.

#include <QAbstractTableModel>
#include <QList>

#include "community/jam_object.h"

class TJamListModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum TColumn {
    ColServer,
    ColPort,
    ColJam,
    ColPrograms,
    ColListeners,
    ColTransfer,
    ColJamGraph,
    ColumnCount
  };

  using QAbstractTableModel::QAbstractTableModel;

  // Empties the list (item count 0).
  void Clear();
  // Replaces the list with a fetched one and shows all its rows at once.
  void Publish(QList<TJamObject> rows);
  const QList<TJamObject>& JamList() const { return FJamList; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  QList<TJamObject> FJamList;
};
