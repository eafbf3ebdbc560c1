#pragma once
// What the message sink hands encoded bytes to, and where its errors go. The
// on-air control implements it. Both calls happen on the main thread.

#include <QByteArray>
#include <exception>

class TSinkHost {
 public:
  virtual ~TSinkHost() = default;
  // Appends the bytes to the open save file, then sends them to the server when
  // connected. Throws on a failed file write or socket write.
  virtual void DeliverEncoded(const QByteArray& bytes) = 0;
  // An exception from DeliverEncoded: the main window's error path (0x8080).
  virtual void ErrorProc(std::exception_ptr error) = 0;
};
