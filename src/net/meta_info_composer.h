#pragma once
// Composes the song title from the chosen source, once per refresh tick. Main thread.

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class TCustomMetaSource;

// Index of the source choice ("ソース").
enum class TMetaSource { Internal = 0, WMP = 1, Winamp = 2, ITunes = 3, Manual = 4, Custom = 5 };

struct TArtistTitle {
  QString artist;
  QString title;
};

class TMetaInfoComposer {
 public:
  // Tags of what the internal player has open; nothing when it has no stream or no tags.
  std::function<std::optional<TArtistTitle>()> InternalPlayerTags;
  // Last title and artist of the media player that is playing.
  std::function<QString()> WMPName;
  std::function<QString()> WMPArtist;
  // Title of a top-level window by class; nothing when there is none.
  std::function<std::optional<QString>(const QString& windowClass)> WindowCaption;
  TCustomMetaSource* Custom = nullptr;
  // The custom-source dialog is open: its settings are being edited.
  std::function<bool()> CustomDialogShowing;

  // Any error inside yields the text composed so far (normally empty).
  QString GetMetaInfo(TMetaSource source, const QDateTime& now, const QString& currentText) const;
};
