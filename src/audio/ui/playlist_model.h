#pragma once
// The Internal page's playlist as a virtual list: rows are drawn from the
// player's SongList on demand. Main thread.

#include <QAbstractTableModel>

class TInternalPlayer;

class TPlaylistModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  explicit TPlaylistModel(TInternalPlayer& player, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // The length column: that many seconds after midnight as a time of day.
  static QString LengthText(int seconds);

 private:
  TInternalPlayer& FPlayer;
};
