#pragma once
// What the source handshake announces about the encoded stream.

#include <QString>

struct TStreamFormat {
  QString ContentType;  // "audio/mpeg", "application/ogg", "audio/aac", "audio/aacp"
  QString SampleRate;   // Hz, e.g. "44100"
  QString Bitrate;      // kbit/s, e.g. "128"
  QString Channels;     // "1" or "2"
};
