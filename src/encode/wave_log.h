#pragma once
// The raw master signal saved as a 16-bit stereo 44.1 kHz WAVE file. The
// header's size fields are rewritten every two seconds of sound, so a file
// left behind by a crash or a killed process opens in strict readers with
// all but its last seconds. Blocks go straight to the file (no user-space
// buffer), so nothing written is held back from the disk.
//
// A failed write (full disk, file size limit) ends the saving at once: the
// header is made to describe what reached the disk, the file is closed, and
// the error handler is called (once per file).
//
// WritePcm runs on the capture thread; Create on the main thread; Finish on
// the main thread or the thread that ends the broadcast's encoder.
//
// A split recording goes to numbered parts: at each cut the part is finished
// and the next one created on the capture thread, and the block that crosses
// the cut is divided between the two at a frame boundary.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <mutex>

#include "encode/pcm_sink.h"
#include "encode/recording_split.h"

class TWaveLog : public TPcmSink {
 public:
  // How much sound may go by before the header is brought up to date: 2 s.
  static constexpr uint64_t kHeaderEveryBytes = 2 * 176400;

  TWaveLog() = default;
  ~TWaveLog() override;
  TWaveLog(const TWaveLog&) = delete;
  TWaveLog& operator=(const TWaveLog&) = delete;

  // Creates (or replaces) the file and writes the header for an empty file.
  // False when the file cannot be written; ErrorText() then says why.
  bool Create(const QString& path);
  // Cuts the recording into parts TRecordingSplit::PartPath(base, 1, 2, ...);
  // the next Create opens the first part (its path argument is not used).
  void SetSplit(const TRecordingSplit& split, const QString& base);
  // Called with ErrorText() on the thread that met the first failed write
  // (not for a failed Create). Set it before the first WritePcm.
  void SetErrorHandler(std::function<void(const QString& error)> handler);
  // Appends one block after the header. A failed write ends the saving.
  void WritePcm(const void* data, size_t bytes) override;
  // Writes the final sizes and closes the file. Safe to call twice.
  void Finish();

  bool IsOpen() const;
  QString ErrorText() const;
  QString Path() const;
  // Sound bytes in the file (after the header), of the current part when split.
  uint64_t DataBytes() const;
  // The number of the current part (1 when not split).
  int Part() const;

  // The 44-byte header of a file of `fileSize` bytes. Size fields that would
  // pass 4 GiB hold 0xFFFFFFFF, which players read as "up to the end".
  static std::array<uint8_t, 44> Header(uint64_t fileSize);

 private:
  bool WriteHeaderLocked();
  bool OpenLocked(const QString& path);
  // Writes one block that does not cross a cut; false (with `why`) on failure.
  bool WriteLocked(const uint8_t* data, size_t bytes, int* why);
  // Finishes the part and opens the next; false (with `why`) when it cannot.
  bool NextPartLocked(int* why);
  // Records the failure, leaves the file as a valid WAVE of what it holds and closes it.
  void FailLocked(int error);
  void CloseLocked();

  mutable std::mutex FLock;
  int FFd = -1;
  QString FPath;
  QString FError;
  uint64_t FDataBytes = 0;
  uint64_t FHeaderAt = 0;  // FDataBytes when the header was last written
  bool FReported = false;
  TRecordingSplit FSplit;
  QString FSplitBase;
  int FPart = 1;
  uint64_t FPartLimit = 0;  // sound bytes of the current part; 0: no limit
  std::function<void(const QString&)> FOnError;
};
