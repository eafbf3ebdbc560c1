#include "encode/wave_log.h"

#include <cerrno>
#include <cstring>

namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

uint32_t Clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }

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
  FFile.Reset();
  FPath = path;
  FError.clear();
  FFile.Reset(std::fopen(path.toLocal8Bit().constData(), "w+b"));
  if (!FFile) {
    FError = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  }
  // The header goes in twice: once to give the file its 44 bytes, then again
  // with the sizes taken from the file as it now is.
  const auto empty = Header(0);
  if (std::fwrite(empty.data(), 1, empty.size(), FFile.Get()) != empty.size() || !WriteHeaderLocked()) {
    FError = QString::fromLocal8Bit(std::strerror(errno));
    FFile.Reset();
    return false;
  }
  return true;
}

bool TWaveLog::WriteHeaderLocked() {
  std::FILE* file = FFile.Get();
  if (std::fflush(file) != 0 || std::fseek(file, 0, SEEK_END) != 0) return false;
  const long size = std::ftell(file);
  if (size < 0) return false;
  const auto header = Header(static_cast<uint64_t>(size));
  if (std::fseek(file, 0, SEEK_SET) != 0) return false;
  if (std::fwrite(header.data(), 1, header.size(), file) != header.size()) return false;
  return std::fseek(file, 0, SEEK_END) == 0;
}

void TWaveLog::WritePcm(const void* data, size_t bytes) {
  std::lock_guard lock(FLock);
  if (!FFile || !data || bytes == 0) return;
  if (std::fwrite(data, 1, bytes, FFile.Get()) != bytes && FError.isEmpty())
    FError = QString::fromLocal8Bit(std::strerror(errno));
}

void TWaveLog::Finish() {
  std::lock_guard lock(FLock);
  if (!FFile) return;
  if (!WriteHeaderLocked() && FError.isEmpty()) FError = QString::fromLocal8Bit(std::strerror(errno));
  // Closed here rather than by the owner: a failed final flush is an error to report.
  if (std::fclose(FFile.Release()) != 0 && FError.isEmpty())
    FError = QString::fromLocal8Bit(std::strerror(errno));
}

bool TWaveLog::IsOpen() const {
  std::lock_guard lock(FLock);
  return FFile.Valid();
}

QString TWaveLog::ErrorText() const {
  std::lock_guard lock(FLock);
  return FError;
}
