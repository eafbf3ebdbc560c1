#include "encode/encoded_data_relay.h"

#include <QByteArray>
#include <QIODevice>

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

void TEncodedDataRelay::EncodeProc(const void* buffer, int32_t bytes) {
  if (!buffer || bytes <= 0) return;
  QByteArray block(static_cast<const char*>(buffer), bytes);
  std::lock_guard lock(FLock);
  if (FFile && FSaveError.isEmpty() && FFile->write(block) != block.size()) {
    FSaveError = FFile->errorString();
    if (FSaveError.isEmpty()) FSaveError = QStringLiteral("write failed");
  }
  if (FPort) FPort->Post(SinkMessage::EncodedData, std::move(block));
}

void TEncodedDataRelay::ACMEncoding(void* Sender, const void* Buffer, int32_t Bytes) {
  EncodeProc(Buffer, Bytes);
}
