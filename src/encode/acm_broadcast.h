#pragma once
// The ACM engine's part of a broadcast in cmACM mode: the checks and format
// of the start, starting the encoder after the handshake, and stopping it.
// Main thread only.

#include <QString>

#include "encode/stream_format.h"

class TACMEnc;
class TMasterSignalRouter;

class TACMBroadcast {
 public:
  // Before the connection. `acm` may be null (the encoder could not be
  // created); `selectedRow` is ListACM's current row (-1: none). Takes the
  // selected profile as the encoder's destination and fills the announced
  // format and the profile's sample rate. Refusal: false with the message key
  // ("MSG_NOTFOUNDACM", "MSG_ACMNOTSELECT").
  static bool Setup(TACMEnc* acm, int selectedRow, TStreamFormat* format, int* destSamplingRate,
                    QString* messageKey);

  // After the handshake: prepares the library and, when it accepts the
  // format pair, starts encoding and routes the master signal to it. False:
  // the library refused ("MSG_INVALID_QUERY"); nothing is routed.
  static bool Start(TACMEnc* acm, TMasterSignalRouter* router);

  // At the end of a broadcast: the capture chain stops feeding first, then the
  // encoder encodes what it was given, flushes and delivers the rest.
  static void Stop(TACMEnc* acm, TMasterSignalRouter* router);
};
