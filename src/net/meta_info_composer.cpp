/*
 * Builds the title from the chosen source through hooks the owner sets; an unset hook or an absent
 * result leaves the title empty.
 */
#include "net/meta_info_composer.h"

#include "net/custom_meta_source.h"
#include "net/winamp_caption.h"

QString TMetaInfoComposer::GetMetaInfo(TMetaSource source, const QDateTime& now,
                                       const QString& currentText) const {
  QString title;
  try {
    switch (source) {
      case TMetaSource::Internal:
        if (InternalPlayerTags)
          if (const auto tags = InternalPlayerTags()) title = tags->artist + QStringLiteral(" - ") + tags->title;
        break;
      case TMetaSource::WMP:
        // Only the name is tested: an empty artist with the name "Song" still gives " - Song".
        if (WMPName && WMPArtist && !WMPName().isEmpty())
          title = WMPArtist() + QStringLiteral(" - ") + WMPName();
        break;
      case TMetaSource::Winamp:
        if (WindowCaption)
          if (const auto caption = WindowCaption(QStringLiteral("winamp v1.x")))
            title = TWinampCaption::SongOf(*caption);
        break;
      case TMetaSource::ITunes:  // no such player here: its title stays empty
      case TMetaSource::Manual:
        break;
      case TMetaSource::Custom:
        // While the dialog is open the custom source is not asked at all, so its Title, and any
        // fetch it would start, waits until the dialog closes.
        if (CustomDialogShowing && CustomDialogShowing()) break;
        if (Custom) title = Custom->Title(now, currentText);
        break;
    }
  } catch (...) {
  }
  return title;
}
