#pragma once
// The on-air control's view of the encoding engine. A broadcast start and stop
// call it at fixed points; the encoding subsystem implements it and installs
// its object into the main window with TForm1::SetEncoderSeam. Until then the
// main window runs a TNoEncoderSeam, which encodes nothing and announces a
// 128 kbit/s MP3 stream, so the program can still go on air (the sink then
// delivers whatever producers post).
//
// All calls arrive on the main thread, in this order for one broadcast:
//   Setup -> (connect and handshake) -> Start -> ... -> Stop -> CloseSaveFiles
// Setup may be followed directly by Stop/CloseSaveFiles when the connection
// fails after it; Stop and CloseSaveFiles must be safe to call at any time,
// also twice and without a Setup before.

#include <QString>

#include "encode/encoder_setup.h"
#include "encode/stream_format.h"


class TEncoderSeam {
 public:
  virtual ~TEncoderSeam() = default;

  // Before the connection is opened: checks the Stream page's settings, shows
  // the message of a failed check (through the message table and dialogs of
  // the main window) and returns false to abort the start with nothing else
  // changed. On success fills *out with what the handshake announces, arms
  // the prefilter and opens the save files (encoded data, WAVE) that the user
  // asked for. *mount holds target.Mount (empty for a SHOUTcast server) and
  // receives the mount to send to (an Ogg stream needs ".ogg", see
  // TEncoderSetup::OggMount); the on-air control writes a changed mount back
  // into the General page.
  virtual bool Setup(const TBroadcastTarget& target, TStreamFormat* out, QString* mount) = 0;

  // After the handshake: starts the chosen engine so that encoded output
  // reaches the sink (TSinkPort, message 0x8002). Stops a command-line
  // encoder left over from an earlier start first. Returns false when the
  // engine refuses its settings (the in-process encoder's query fails) after
  // showing its box: the broadcast then ends as a manual stop, without
  // reconnect. Throws (any std::exception) when the engine cannot run; the
  // error handler then ends the broadcast.
  virtual bool Start() = 0;

  // On stop, after the connection is closed: stops the command-line encoder
  // or aborts the in-process one and disarms the prefilter. Never throws.
  virtual void Stop() = 0;

  // Last step of a stop: finishes the WAVE file and closes the encoded-data
  // file. Never throws.
  virtual void CloseSaveFiles() = 0;

  // An earlier stop is still ending its encoder in the background (a new
  // start has to wait for it).
  virtual bool Stopping() const { return false; }
};
