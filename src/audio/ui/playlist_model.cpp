/*
 * Presents the player's song list as a three-column table (track name, artist, length) for Qt
 * views. Each cell is read from the player's SongList when a view asks, so no copy is kept here.
 * Any PlaylistChanged from the player resets the whole model.
 */
#include "audio/ui/playlist_model.h"

#include <QTime>

#include "audio/internal_player.h"

TPlaylistModel::TPlaylistModel(TInternalPlayer& player, QObject* parent)
    : QAbstractTableModel(parent), FPlayer(player) {
  // A full reset rather than row inserts or removals, because the model cannot tell what changed
  // in the list; views then ask again for the row count and every cell.
  connect(&player, &TInternalPlayer::PlaylistChanged, this, [this] {
    beginResetModel();
    endResetModel();
  });
}

int TPlaylistModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : int(FPlayer.SongList().size());
}

int TPlaylistModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QString TPlaylistModel::LengthText(int seconds) {
  // QTime::addSecs wraps at midnight, so 3725 seconds gives "1:02:05" and 90000 seconds (25 hours)
  // gives "1:00:00".
  return QTime(0, 0).addSecs(seconds).toString(QStringLiteral("H:mm:ss"));
}

QVariant TPlaylistModel::data(const QModelIndex& index, int role) const {
  // The row check against the current list size keeps an index from before a shrinking change from
  // reading past the end of SongList.
  if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount()) return {};
  const auto& tag = FPlayer.SongList()[index.row()].Tag;
  switch (index.column()) {
    case 0:
      return tag.Name;
    case 1:
      return tag.Artist;
    case 2:
      return LengthText(tag.TotalTime);
  }
  return {};
}

QVariant TPlaylistModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
  static const char* const kTitles[] = {"Track", "Artist", "Length"};
  return section >= 0 && section < 3 ? QString::fromLatin1(kTitles[section]) : QVariant();
}
