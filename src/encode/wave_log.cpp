#include "encode/wave_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "encode/save_write.h"

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

constexpr uint64_t kHeaderBytes = 44;
constexpr uint64_t kFrameBytes = 4;

}  // namespace

std::array<uint8_t, 44> TWaveLog::Header(uint64_t fileSize) {
  std::array<uint8_t, 44> h{};
  uint8_t* p = h.data();
  std::memcpy(p, "RIFF", 4);
  Put32(p + 4, Clamp32(fileSize >= 8 ? fileSize - 8 : 0));
  std::memcpy(p + 8, "WAVEfmt ", 8);
  Put32(p + 16, 16);
  Put16(p + 20, 1);       // PCM
  Put16(p + 22, 2);       // channels
  Put32(p + 24, 44100);   // frames per second
  Put32(p + 28, 176400);  // bytes per second
  Put16(p + 32, 4);       // block align
  Put16(p + 34, 16);      // bits per sample
  std::memcpy(p + 36, "data", 4);
  Put32(p + 40, Clamp32(fileSize >= 44 ? fileSize - 44 : 0));
  return h;
}

TWaveLog::~TWaveLog() { Finish(); }

bool TWaveLog::Create(const QString& path) {
  std::lock_guard lock(FLock);
  CloseLocked();
  FPath = path;
  FError.clear();
  FDataBytes = FHeaderAt = 0;
  FReported = false;
  FFd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (FFd < 0) {
    FError = TSaveWrite::Reason(errno);
    return false;
  }
  // The header is written in place (pwrite); sound follows it.
  if (!WriteHeaderLocked() || ::lseek(FFd, static_cast<off_t>(kHeaderBytes), SEEK_SET) < 0) {
    FError = TSaveWrite::Reason(errno);
    CloseLocked();
    return false;
  }
  return true;
}

void TWaveLog::SetErrorHandler(std::function<void(const QString&)> handler) {
  std::lock_guard lock(FLock);
  FOnError = std::move(handler);
}

bool TWaveLog::WriteHeaderLocked() {
  const auto header = Header(kHeaderBytes + FDataBytes);
  // Over bytes the file already has: this succeeds on a full disk too.
  if (::pwrite(FFd, header.data(), header.size(), 0) != static_cast<ssize_t>(header.size())) return false;
  FHeaderAt = FDataBytes;
  return true;
}

void TWaveLog::FailLocked(int error) {
  if (FError.isEmpty()) FError = TSaveWrite::Reason(error);
  // A block cut short leaves a part of a frame: it goes, so the file ends on
  // a whole frame and its header counts exactly what it holds.
  FDataBytes -= FDataBytes % kFrameBytes;
  if (::ftruncate(FFd, static_cast<off_t>(kHeaderBytes + FDataBytes)) == 0)
    ::lseek(FFd, 0, SEEK_END);
  WriteHeaderLocked();
  CloseLocked();
}

void TWaveLog::CloseLocked() {
  if (FFd < 0) return;
  if (::close(FFd) != 0 && FError.isEmpty()) FError = TSaveWrite::Reason(errno);
  FFd = -1;
}

void TWaveLog::WritePcm(const void* data, size_t bytes) {
  std::function<void(const QString&)> report;
  QString error;
  {
    std::lock_guard lock(FLock);
    if (FFd < 0 || !data || bytes == 0) return;
    size_t written = 0;
    int why = 0;
    const bool ok = TSaveWrite::WriteAll(FFd, data, bytes, &written, &why);
    FDataBytes += written;
    if (ok && FDataBytes - FHeaderAt >= kHeaderEveryBytes && !WriteHeaderLocked()) why = errno;
    if (ok && why == 0) return;
    FailLocked(why);
    if (FReported) return;
    FReported = true;
    report = FOnError;
    error = FError;
  }
  if (report) report(error);
}

void TWaveLog::Finish() {
  std::function<void(const QString&)> report;
  QString error;
  {
    std::lock_guard lock(FLock);
    if (FFd < 0) return;
    if (!WriteHeaderLocked() && FError.isEmpty()) FError = TSaveWrite::Reason(errno);
    CloseLocked();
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

uint64_t TWaveLog::DataBytes() const {
  std::lock_guard lock(FLock);
  return FDataBytes;
}
