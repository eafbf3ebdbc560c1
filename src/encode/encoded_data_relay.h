#pragma once
// The main window's encoded-data handlers: every encoder's output reaches the
// main-thread sink through here as a copied block with message 0x8002.
// Called on the encoder's thread (a pipe's reader or the capture thread);
// copying and posting is all they do.

#include <cstdint>

#include "encode/sink_port.h"

class TEncodedDataRelay {
 public:
  // `port` must outlive the relay (or be replaced with SetPort(nullptr) first).
  explicit TEncodedDataRelay(TSinkPort* port = nullptr) : FPort(port) {}

  void SetPort(TSinkPort* port) { FPort = port; }

  // Output of a command-line encoder.
  void EncodeProc(const void* buffer, int32_t bytes);
  // Output of the in-process ACM encoder (TEncodeEvent shape).
  void ACMEncoding(void* Sender, const void* Buffer, int32_t Bytes);

 private:
  TSinkPort* FPort;
};
