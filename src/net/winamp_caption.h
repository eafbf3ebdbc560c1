#pragma once
// The song text inside a Winamp-style window caption ("12. Artist - Song - Winamp").

#include <QString>

class TWinampCaption {
 public:
  // The caption cut before the last " - Winamp" (empty when it does not occur),
  // then without a leading playlist number: everything up to and including
  // the first ". ", when there is one.
  static QString SongOf(const QString& caption);
};
