/*
 * Writes the raw master signal to a WAVE file through a plain file descriptor, with every member
 * function taking one mutex so the capture thread and the main thread can share the object. Header
 * builds the fixed 44-byte header from a file size. OpenLocked creates a file or part, writes that
 * header with pwrite and moves the offset past it. WritePcm divides each block at part cuts and
 * hands the pieces to WriteLocked, which appends them and refreshes the header as sound
 * accumulates. On a failure FailLocked trims the file to whole frames and closes it, and the error
 * handler is called once per file, outside the lock.
 */
#include "encode/wave_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "encode/save_write.h"

namespace {

// Little-endian, least significant byte first: 44100 (0xAC44) is stored as 44 AC 00 00.
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

// Saturates instead of wrapping, so a size past 4 GiB becomes 0xFFFFFFFF rather than a small wrong
// number.
uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

constexpr uint64_t kHeaderBytes = 44;
// One stereo frame: 2 channels of 2 bytes, the same value as the header's block align.
constexpr uint64_t kFrameBytes = 4;

}  // namespace

std::array<uint8_t, 44> TWaveLog::Header(uint64_t fileSize) {
  std::array<uint8_t, 44> h{};
  uint8_t* p = h.data();
  std::memcpy(p, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes, so an empty 44-byte file gives 36;
  // sizes under 8 give 0.
  Put32(p + 4, Clamp32(fileSize >= 8 ? fileSize - 8 : 0));
  std::memcpy(p + 8, "WAVEfmt ", 8);
  Put32(p + 16, 16);
  Put16(p + 20, 1);       // PCM
  Put16(p + 22, 2);       // channels
  Put32(p + 24, 44100);   // frames per second
  // 44100 frames per second times 4 bytes per frame.
  Put32(p + 28, 176400);  // bytes per second
  Put16(p + 32, 4);       // block align
  Put16(p + 34, 16);      // bits per sample
  std::memcpy(p + 36, "data", 4);
  // The data size is the file minus the header, so an empty file gives 0.
  Put32(p + 40, Clamp32(fileSize >= 44 ? fileSize - 44 : 0));
  return h;
}

TWaveLog::~TWaveLog() { Finish(); }

bool TWaveLog::Create(const QString& path) {
  std::lock_guard lock(FLock);
  // Create may be called on a log that is still open; a close error from that file is dropped by
  // the clear below.
  CloseLocked();
  FError.clear();
  FReported = false;
  FPart = 1;
  // With a split, the path argument is ignored and part 1 of the split base is opened.
  if (!OpenLocked(FSplit.Active() ? TRecordingSplit::PartPath(FSplitBase, 1) : path)) {
    // OpenLocked restores errno after its own cleanup, so this names the open, pwrite or lseek
    // that failed; no error handler is called here.
    FError = TSaveWrite::Reason(errno);
    return false;
  }
  return true;
}

void TWaveLog::SetSplit(const TRecordingSplit& split, const QString& base) {
  std::lock_guard lock(FLock);
  FSplit = split;
  FSplitBase = base;
}

bool TWaveLog::OpenLocked(const QString& path) {
  FPath = path;
  // Counters start again for every part, and the limit is reread from the split, 0 meaning no
  // limit.
  FDataBytes = FHeaderAt = 0;
  FPartLimit = FSplit.PartBytes();
  // O_TRUNC replaces an existing file; 0666 is narrowed by the umask.
  FFd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFd < 0) return false;
  // The header is written in place (pwrite); sound follows it.
  if (!WriteHeaderLocked() || ::lseek(FFd, static_cast<off_t>(kHeaderBytes), SEEK_SET) < 0) {
    // close inside CloseLocked may overwrite errno, so the first cause is kept.
    const int error = errno;
    CloseLocked();
    errno = error;
    return false;
  }
  return true;
}

bool TWaveLog::NextPartLocked(int* why) {
  // The finished part gets its final sizes before it is closed.
  if (!WriteHeaderLocked()) {
    *why = errno;
    return false;
  }
  CloseLocked();
  // A failed close has already put its reason into FError, so the next part is not started and EIO
  // is handed back as the cause.
  if (!FError.isEmpty()) {
    *why = EIO;
    return false;
  }
  // The part number only advances once the old part is closed without error.
  ++FPart;
  if (!OpenLocked(TRecordingSplit::PartPath(FSplitBase, FPart))) {
    *why = errno;
    return false;
  }
  return true;
}

void TWaveLog::SetErrorHandler(std::function<void(const QString&)> handler) {
  std::lock_guard lock(FLock);
  FOnError = std::move(handler);
}

bool TWaveLog::WriteHeaderLocked() {
  // After 352800 sound bytes, for example, this is the header of a 352844-byte file.
  const auto header = Header(kHeaderBytes + FDataBytes);
  // Over bytes the file already has: this succeeds on a full disk too.
  if (::pwrite(FFd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) return false;
  // WriteLocked measures from this mark when deciding whether the header is due again.
  FHeaderAt = FDataBytes;
  return true;
}

void TWaveLog::FailLocked(int error) {
  // Only the first failure's reason is kept.
  if (FError.isEmpty()) FError = TSaveWrite::Reason(error);
  // A block cut short leaves a part of a frame: it goes, so the file ends on
  // a whole frame and its header counts exactly what it holds.
  FDataBytes -= FDataBytes % kFrameBytes;
  // If ftruncate fails, the header below still counts only the trimmed bytes.
  if (::ftruncate(FFd, static_cast<off_t>(kHeaderBytes + FDataBytes)) == 0)
    ::lseek(FFd, 0, SEEK_END);
  // Its result is not checked; the file is closed either way.
  WriteHeaderLocked();
  CloseLocked();
}

void TWaveLog::CloseLocked() {
  // A no-op once closed, so CloseLocked may be reached more than once.
  if (FFd < 0) return;
  // A close failure only becomes the error when nothing failed before it.
  if (::close(FFd) != 0 && FError.isEmpty()) FError = TSaveWrite::Reason(errno);
  FFd = -1;
}

void TWaveLog::WritePcm(const void* data, size_t bytes) {
  std::function<void(const QString&)> report;
  QString error;
  {
    std::lock_guard lock(FLock);
    // After a failure or Finish the descriptor is -1, so later blocks are dropped here.
    if (FFd < 0 || !data || bytes == 0) return;
    const auto* p = static_cast<const uint8_t*>(data);
    int why = 0;
    while (bytes > 0) {
      // A block that crosses a cut is divided there: blocks hold whole
      // frames, and so does every part.
      size_t n = bytes;
      // With a limit of 1000 bytes, 900 already written and a 400-byte block, 100 bytes go here,
      // the part is switched, and the remaining 300 start the next part.
      if (FPartLimit > 0) n = static_cast<size_t>(std::min<uint64_t>(n, FPartLimit - FDataBytes));
      if (!WriteLocked(p, n, &why)) {
        FailLocked(why);
        break;
      }
      p += n;
      bytes -= n;
      if (FPartLimit > 0 && FDataBytes >= FPartLimit && !NextPartLocked(&why)) {
        // The finished part is whole; the next one could not be made.
        if (FFd >= 0) FailLocked(why);
        else if (FError.isEmpty()) FError = TSaveWrite::Reason(why);
        break;
      }
    }
    // A nonzero `why` means a failure happened in this call; FReported, reset by Create, allows
    // one report per file.
    if (why == 0 || FReported) return;
    FReported = true;
    report = FOnError;
    error = FError;
  }
  // The handler runs after the lock is released, so it may call ErrorText or Path without
  // deadlocking.
  if (report) report(error);
}

bool TWaveLog::WriteLocked(const uint8_t* data, size_t bytes, int* why) {
  size_t written = 0;
  // `written` includes the bytes of a short write, so FailLocked can see the partial frame and
  // trim it.
  const bool ok = TSaveWrite::WriteAll(FFd, data, bytes, &written, why);
  FDataBytes += written;
  // The header is rewritten once kHeaderEveryBytes (352800) sound bytes have passed since the last
  // time; a failure here fails the block too.
  if (ok && FDataBytes - FHeaderAt >= kHeaderEveryBytes && !WriteHeaderLocked()) *why = errno;
  // Guarantees a nonzero cause, which WritePcm relies on to report the failure.
  if (!ok && *why == 0) *why = EIO;
  return ok && *why == 0;
}

void TWaveLog::Finish() {
  std::function<void(const QString&)> report;
  QString error;
  {
    std::lock_guard lock(FLock);
    if (FFd < 0) return;
    // Returns early when already closed, so a second Finish, or a Finish after FailLocked, does
    // nothing.
    if (!WriteHeaderLocked() && FError.isEmpty()) FError = TSaveWrite::Reason(errno);
    CloseLocked();
    // Reports only an error not reported yet, such as a header or close failure met here.
    if (FError.isEmpty() || FReported) return;
    FReported = true;
    report = FOnError;
    error = FError;
  }
  if (report) report(error);
}

bool TWaveLog::IsOpen() const {
  std::lock_guard lock(FLock);
  return FFd >= 0;
}

QString TWaveLog::ErrorText() const {
  std::lock_guard lock(FLock);
  return FError;
}

QString TWaveLog::Path() const {
  std::lock_guard lock(FLock);
  return FPath;
}

int TWaveLog::Part() const {
  std::lock_guard lock(FLock);
  return FPart;
}

uint64_t TWaveLog::DataBytes() const {
  std::lock_guard lock(FLock);
  return FDataBytes;
}
