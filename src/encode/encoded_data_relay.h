#pragma once
// The main window's encoded-data handlers: every encoder's output reaches the
// main-thread sink through here as a copied block with message 0x8002.
// Called on the encoder's thread (a pipe's reader or the capture thread).
//
// The encoded-data save file is written here, on the encoder's thread and in
// the encoder's order, before the block is posted: the last frames an encoder
// flushes at the end of a broadcast arrive after the connection is closed,
// and they still belong in the file. A file's blocks go straight to its
// descriptor, so a killed program leaves every block it had saved.
//
// A failed save write (full disk, file size limit) ends the saving of that
// file; the stream goes on. The save error handler hears of it at once, on
// the encoder's thread, once per file.

#include <QString>
#include <cstdint>
#include <functional>
#include <mutex>

#include "encode/sink_port.h"

class QIODevice;

class TEncodedDataRelay {
 public:
  // `port` must outlive the relay (or be replaced with SetPort(nullptr) first).
  explicit TEncodedDataRelay(TSinkPort* port = nullptr) : FPort(port) {}

  void SetPort(TSinkPort* port);
  // The open encoded-data file, or nullptr. The caller closes it only after
  // detaching it here.
  void SetSaveFile(QIODevice* file);
  // The first failed write to the save file, if any (then no more are tried).
  // Kept after the file is detached, until another one is attached.
  QString SaveError() const;
  // Called with the reason (the user's words) on the encoder's thread when a
  // save write fails; also kept for files attached later.
  void SetSaveErrorHandler(std::function<void(const QString& error)> handler);

  // Output of a command-line encoder.
  void EncodeProc(const void* buffer, int32_t bytes);
  // Output of the in-process ACM encoder (TEncodeEvent shape).
  void ACMEncoding(void* Sender, const void* Buffer, int32_t Bytes);

 private:
  // Appends the block to the save file; false (FSaveError set) when it failed.
  bool SaveLocked(const QByteArray& block);

  mutable std::mutex FLock;
  TSinkPort* FPort;
  QIODevice* FFile = nullptr;
  QString FSaveError;
  std::function<void(const QString&)> FOnSaveError;
};
