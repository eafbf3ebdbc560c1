/*
 * Reports the audio MIME types that the root interface advertises as playable.
 */
#include "audio/mpris_root.h"

QStringList TMprisRoot::SupportedMimeTypes() const {
  return {QStringLiteral("audio/wav"), QStringLiteral("audio/mpeg"), QStringLiteral("audio/ogg"),
          QStringLiteral("audio/aac"), QStringLiteral("audio/mp4"),  QStringLiteral("audio/x-ms-wma")};
}
