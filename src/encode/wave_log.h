#pragma once
// The raw master signal saved as a 16-bit stereo 44.1 kHz WAVE file. The
// header is written when the file is created and again when it is finished,
// so the size fields always describe the file as it was at that moment.
//
// WritePcm runs on the capture thread; Create and Finish on the main thread.

#include <QString>
#include <array>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "encode/pcm_sink.h"
#include "platform/unique_handle.h"

class TWaveLog : public TPcmSink {
 public:
  TWaveLog() = default;
  ~TWaveLog() override;
  TWaveLog(const TWaveLog&) = delete;
  TWaveLog& operator=(const TWaveLog&) = delete;

  // Creates (or replaces) the file and writes the header for an empty file.
  // False when the file cannot be written; ErrorText() then says why.
  bool Create(const QString& path);
  // Appends one block after the header. A failed write is remembered.
  void WritePcm(const void* data, size_t bytes) override;
  // Writes the final sizes and closes the file. Safe to call twice.
  void Finish();

  bool IsOpen() const;
  QString ErrorText() const;

  // The 44-byte header of a file of `fileSize` bytes. Size fields that would
  // pass 4 GiB hold 0xFFFFFFFF, which players read as "up to the end".
  static std::array<uint8_t, 44> Header(uint64_t fileSize);

 private:
  bool WriteHeaderLocked();

  mutable std::mutex FLock;
  TUniqueFile FFile;
  QString FPath;
  QString FError;
};
