#include "encode/encoded_data_relay.h"

#include <QByteArray>

void TEncodedDataRelay::EncodeProc(const void* buffer, int32_t bytes) {
  if (!FPort || !buffer || bytes <= 0) return;
  FPort->Post(SinkMessage::EncodedData, QByteArray(static_cast<const char*>(buffer), bytes));
}

void TEncodedDataRelay::ACMEncoding(void* Sender, const void* Buffer, int32_t Bytes) {
  EncodeProc(Buffer, Bytes);
}
