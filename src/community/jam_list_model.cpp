/*
 * Serves a list of TJamObject rows to Qt views: data() maps each row and TColumn to display text
 * or alignment, and headerData() gives the column titles. The list changes only as a whole,
 * through Clear or Publish, each wrapped in a model reset so attached views re-read every row.
 */
#include "community/jam_list_model.h"

#include "community/relay_list.h"

void TJamListModel::Clear() {
  beginResetModel();
  FJamList.clear();
  endResetModel();
}

void TJamListModel::Publish(QList<TJamObject> rows) {
  beginResetModel();
  FJamList = std::move(rows);
  endResetModel();
}

int TJamListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(FJamList.size());
}

int TJamListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TJamListModel::data(const QModelIndex& index, int role) const {
  // Rows past the end of the current list give no data.
  if (!index.isValid() || index.row() >= FJamList.size()) return {};
  const TJamObject& r = FJamList[index.row()];
  // The server name and graph are left-aligned and the numeric columns right-aligned; any role
  // other than alignment and display yields nothing.
  if (role == Qt::TextAlignmentRole)
    return index.column() == ColServer || index.column() == ColJamGraph
               ? int(Qt::AlignLeft | Qt::AlignVCenter)
               : int(Qt::AlignRight | Qt::AlignVCenter);
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case ColServer:
      return r.Server;
    case ColPort:
      return QString::number(r.Port);
    case ColJam:
      return QString::number(r.Jam);
    case ColPrograms:
      return QString::number(r.Programs);
    case ColListeners:
      return QString::number(r.Listeners);
    case ColTransfer:
      return QString::number(r.Transfer);
    case ColJamGraph:
      return relay_list::JamBar(r.Jam);
    default:
      return {};
  }
}

QVariant TJamListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  // The titles are indexed by TColumn, so they must stay in the enum's order.
  static const char* const kTitles[ColumnCount] = {"サーバー", "ポート", "混雑度",      "番組数",
                                                   "リスナ数", "転送量", "ジャムグラフ"};
  return section >= 0 && section < ColumnCount ? QString::fromUtf8(kTitles[section]) : QVariant();
}
