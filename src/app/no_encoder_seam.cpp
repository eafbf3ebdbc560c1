/*
 * Setup fills a fixed MP3 announcement, always accepts and leaves the mount unchanged.
 */
#include "app/no_encoder_seam.h"

bool TNoEncoderSeam::Setup(const TBroadcastTarget&, TStreamFormat* out, QString*) {
  out->ContentType = QStringLiteral("audio/mpeg");
  out->SampleRate = QStringLiteral("44100");
  out->Bitrate = QStringLiteral("128");
  out->Channels = QStringLiteral("2");
  return true;
}
