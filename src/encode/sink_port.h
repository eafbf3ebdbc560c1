#pragma once
// How producers on any thread (record callback, encoder output threads) hand a
// block to the main-thread message sink. The block's ownership passes with the
// message; the main thread frees it when the handler is done.

#include <QByteArray>
#include <cstdint>

// Message numbers understood by the sink.
namespace SinkMessage {
constexpr uint32_t EncodedData = 0x8002;    // encoded bytes: save file, then socket
constexpr uint32_t MeterCopy = 0x8004;      // processed master buffer for the meters
constexpr uint32_t SkypeMeter = 0x8008;     // call-audio buffer: peak for the Internal page
constexpr uint32_t LiveMeter = 0x8010;      // live-input buffer: peaks for the Internal page
constexpr uint32_t SkypeBlock = 0x8020;     // call-audio block for SkypeQueue (empty: clear it)
constexpr uint32_t RecordingData = 0x8040;  // processed capture buffer into RecordingData
constexpr uint32_t VMixMeter = 0x8080;      // virtual-mix buffer: peak for the Internal page
constexpr uint32_t SyncCountdown = 0x8100;  // no payload: decrement SyncCounter
}  // namespace SinkMessage

class TSinkPort {
 public:
  virtual ~TSinkPort() = default;
  // Any thread. Never blocks on the main thread. After the sink has been
  // closed for shutdown, posting is a silent no-op.
  virtual void Post(uint32_t message, QByteArray block) = 0;
};
