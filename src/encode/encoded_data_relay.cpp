/*
 * Copies each encoder output block, appends it to the attached save file and posts it to the sink
 * port, all under one lock. The file and the port therefore see blocks in the same order, and a
 * detach waits for a write in progress. The first failed save write is kept in FSaveError; that
 * stops all saving until SetSaveFile attaches a new file and clears it.
 */
#include "encode/encoded_data_relay.h"

#include <QByteArray>
#include <QFileDevice>
#include <QIODevice>

#include "encode/save_write.h"

void TEncodedDataRelay::SetPort(TSinkPort* port) {
  std::lock_guard lock(FLock);
  FPort = port;
}

void TEncodedDataRelay::SetSaveFile(QIODevice* file) {
  std::lock_guard lock(FLock);
  FFile = file;
  if (file) FSaveError.clear();
}

QString TEncodedDataRelay::SaveError() const {
  std::lock_guard lock(FLock);
  return FSaveError;
}

void TEncodedDataRelay::SetSaveErrorHandler(std::function<void(const QString&)> handler) {
  std::lock_guard lock(FLock);
  FOnSaveError = std::move(handler);
}

void TEncodedDataRelay::EncodeProc(const void* buffer, int32_t bytes) {
  if (!buffer || bytes <= 0) return;
  QByteArray block(static_cast<const char*>(buffer), bytes);
  std::function<void(const QString&)> report;
  QString error;
  {
    std::lock_guard lock(FLock);
    if (FFile && FSaveError.isEmpty() && !SaveLocked(block)) {
      report = FOnSaveError;
      error = FSaveError;
    }
    if (FPort) FPort->Post(SinkMessage::EncodedData, std::move(block));
  }
  // The handler and its message are copied under the lock and called after the lock is released,
  // so the handler may call SaveError or SetSaveFile without deadlocking on the non-recursive
  // mutex.
  if (report) report(error);
}

bool TEncodedDataRelay::SaveLocked(const QByteArray& block) {
  // A file goes by its descriptor, unbuffered: what was saved is on disk
  // even if the program is killed, and a full disk shows at this block.
  auto* file = qobject_cast<QFileDevice*>(FFile);
  // A device with no descriptor, or a failed flush, falls through to the buffered QIODevice write
  // below.
  if (file && file->handle() >= 0 && file->flush()) {
    size_t written = 0;
    int why = 0;
    if (TSaveWrite::WriteAll(file->handle(), block.constData(), static_cast<size_t>(block.size()), &written, &why))
      return true;
    FSaveError = TSaveWrite::Reason(why);
    return false;
  }
  if (FFile->write(block) == block.size()) return true;
  FSaveError = FFile->errorString().isEmpty() ? QStringLiteral("書き込みに失敗しました") : FFile->errorString();
  return false;
}

void TEncodedDataRelay::ACMEncoding(void* Sender, const void* Buffer, int32_t Bytes) {
  EncodeProc(Buffer, Bytes);
}
