#pragma once
// The conversion state of one broadcast: source PCM -> middle PCM (the rate
// and channels of the MP3 format) -> MP3, in two ACM streams fed in fixed
// 4096-byte source blocks. Owned and used by the worker thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "encode/memory_queue.h"
#include "platform/acm/acm_types.h"

class TAcmConversion {
 public:
  TAcmConversion() = default;
  ~TAcmConversion() { Close(); }
  TAcmConversion(const TAcmConversion&) = delete;
  TAcmConversion& operator=(const TAcmConversion&) = delete;

  // 1 when both streams are open; -1 no PCM format for the source, -2 the
  // codec pairs no PCM format with `dest`, -3/-4 the PCM/MP3 stream cannot
  // be opened. A failed open leaves nothing open.
  int32_t Open(const WAVEFORMATEX* source, const MPEGLAYER3WAVEFORMAT* dest);
  // Queues the bytes, converts every whole block beyond the first 4096 queued
  // bytes and returns the MP3 bytes made by this call (Output()).
  int32_t Encode(const void* data, int32_t bytes);
  // Converts everything still queued, drains both converters and returns the
  // last MP3 bytes (Output()).
  int32_t Finish();
  // Releases streams, buffers and queues; safe to call again.
  void Close();

  bool IsOpen() const { return FStream != nullptr; }
  const std::vector<uint8_t>& Output() const { return FOutputBuf; }
  std::vector<uint8_t> TakeOutput() { return std::move(FOutputBuf); }

  static constexpr int32_t kSourceBlock = 4096;

 private:
  void ConvertSourceBlock(uint32_t bytes, uint32_t flags);
  void ConvertMiddleBlock(uint32_t bytes, uint32_t flags);

  std::vector<uint8_t> FSrcWave;   // copy of the caller's PCM format
  WAVEFORMATEX FMiddleWave{};      // PCM between the two stages
  std::vector<uint8_t> FDestWave;  // copy of the caller's MP3 format
  HACMSTREAM FStream2 = nullptr;   // stage 1: source PCM -> middle PCM
  HACMSTREAM FStream = nullptr;    // stage 2: middle PCM -> MP3
  uint32_t FMiddleSize = 0;        // middle bytes one source block may become; the stage-2 block
  uint32_t FDestSize = 0;          // MP3 bytes one stage-2 block may become
  ACMSTREAMHEADER FAsh{};          // stage 2
  ACMSTREAMHEADER FAsh2{};         // stage 1
  std::unique_ptr<TMemoryQueue> FQueue;     // source PCM not yet converted
  std::unique_ptr<TMemoryQueue> FQueue2nd;  // middle PCM not yet encoded
  std::vector<uint8_t> FSrcBuf, FMdlBuf, FMdlBuf2, FDstBuf;
  MMRESULT FRes = MMSYSERR_NOERROR;  // last ACM result, kept for debugging
  std::vector<uint8_t> FOutputBuf;
};
