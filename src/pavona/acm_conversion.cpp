/*
 * Encodes PCM to MP3 in two ACM stages joined by queues. Open copies both formats and builds a
 * 16-bit PCM middle format at the MP3 rate and channels. It then opens a resampling stream and an
 * encoding stream, sizes the buffers from acmStreamSize and prepares one header per stream. Encode
 * feeds the source queue and runs each full 4096-byte block through stage 1 into FQueue2nd, then
 * through stage 2 into FOutputBuf. Finish flushes both stages with the end flag, and Close undoes
 * all of it.
 */
#include "pavona/acm_conversion.h"

#include <algorithm>
#include <cstring>

#include "platform/acm/acm.h"

namespace {

constexpr uint32_t kMinBuffer = 4096;

std::unique_ptr<TMemoryQueue> NewQueue() {
  auto q = std::make_unique<TMemoryQueue>();
  // Never sleep on an empty queue: the worker checks the length before reading.
  q->ZeroQueueWait = 0;
  return q;
}

void Append(std::vector<uint8_t>& out, const uint8_t* data, uint32_t n) { out.insert(out.end(), data, data + n); }

}  // namespace

int32_t TAcmConversion::Open(const WAVEFORMATEX* source, const MPEGLAYER3WAVEFORMAT* dest) {
  Close();
  // Only the base WAVEFORMATEX is kept; any extra bytes after it in the source format are not
  // copied.
  FSrcWave.assign(reinterpret_cast<const uint8_t*>(source),
                  reinterpret_cast<const uint8_t*>(source) + sizeof(WAVEFORMATEX));
  const size_t destBytes = sizeof(WAVEFORMATEX) + dest->wfx.cbSize;
  // Padded with zeros to at least MPEGLAYER3WAVEFORMAT, so the MP3 fields can be read and
  // nBlockSize written even when cbSize is short.
  FDestWave.assign(std::max(destBytes, sizeof(MPEGLAYER3WAVEFORMAT)), 0);
  std::memcpy(FDestWave.data(), dest, destBytes);
  auto* src = reinterpret_cast<WAVEFORMATEX*>(FSrcWave.data());
  auto* mp3 = reinterpret_cast<MPEGLAYER3WAVEFORMAT*>(FDestWave.data());
  // Converts average bytes per second to kilobits; for example, 16,000 / 125 = 128.
  const uint32_t kbps = mp3->wfx.nAvgBytesPerSec / 125;

  FMiddleWave = WAVEFORMATEX{};
  FMiddleWave.wFormatTag = WAVE_FORMAT_PCM;
  FMiddleWave.nChannels = mp3->wfx.nChannels;
  FMiddleWave.nSamplesPerSec = mp3->wfx.nSamplesPerSec;
  FMiddleWave.wBitsPerSample = 16;
  FMiddleWave.nBlockAlign = static_cast<uint16_t>(FMiddleWave.nChannels * 2);
  FMiddleWave.nAvgBytesPerSec = FMiddleWave.nSamplesPerSec * FMiddleWave.nBlockAlign;

  int32_t result = 1;
  // Checks that the source pairs with PCM. The streams open with whatever FMiddleWave holds after
  // the second suggestion.
  if (acmFormatSuggest(nullptr, src, &FMiddleWave, sizeof(WAVEFORMATEX), ACM_FORMATSUGGESTF_WFORMATTAG) !=
      MMSYSERR_NOERROR) {
    result = -1;
  } else if (mp3->wfx.nSamplesPerSec == 0) {
    result = -2;
  } else {
    // The MPEG-1 frame length, as the codec records it for this format.
    mp3->nBlockSize = static_cast<uint16_t>(kbps * 144000 / mp3->wfx.nSamplesPerSec);
    if (acmFormatSuggest(nullptr, &mp3->wfx, &FMiddleWave, sizeof(WAVEFORMATEX), ACM_FORMATSUGGESTF_WFORMATTAG) !=
        MMSYSERR_NOERROR)
      result = -2;
    else if (acmStreamOpen(&FStream2, nullptr, src, &FMiddleWave, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) !=
             MMSYSERR_NOERROR)
      result = -3;
    else if (acmStreamOpen(&FStream, nullptr, &FMiddleWave, &mp3->wfx, nullptr, 0, 0, 0) != MMSYSERR_NOERROR)
      result = -4;
  }
  // FMiddleSize is the number of middle bytes a 4096-byte source block may yield, and FDestSize is
  // the number of MP3 bytes those middle bytes may yield.
  if (result == 1 &&
      (acmStreamSize(FStream2, kSourceBlock, &FMiddleSize, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR ||
       acmStreamSize(FStream, FMiddleSize, &FDestSize, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR))
    result = -4;
  // Close releases any stream already opened, so a failure leaves nothing behind.
  if (result != 1) {
    Close();
    return result;
  }

  // The streams may report more than 4096 bytes (a higher middle rate, the
  // codec's worst case): every buffer holds what its stream reported.
  FSrcBuf.assign(kSourceBlock, 0);
  FMdlBuf.assign(std::max(FMiddleSize, kMinBuffer), 0);
  FMdlBuf2.assign(std::max(FMiddleSize, kMinBuffer), 0);
  FDstBuf.assign(std::max(FDestSize, kMinBuffer), 0);

  FAsh2 = ACMSTREAMHEADER{};
  FAsh2.cbStruct = sizeof(ACMSTREAMHEADER);
  FAsh2.pbSrc = FSrcBuf.data();
  FAsh2.cbSrcLength = kSourceBlock;
  // Stage 1 writes into FMdlBuf and stage 2 reads FMdlBuf2, because middle bytes pass through
  // FQueue2nd between them.
  FAsh2.pbDst = FMdlBuf.data();
  FAsh2.cbDstLength = FMiddleSize;
  FAsh = ACMSTREAMHEADER{};
  FAsh.cbStruct = sizeof(ACMSTREAMHEADER);
  FAsh.pbSrc = FMdlBuf2.data();
  FAsh.cbSrcLength = FMiddleSize;
  FAsh.pbDst = FDstBuf.data();
  FAsh.cbDstLength = FDestSize;
  // Headers are prepared at the full lengths; each conversion lowers cbSrcLength and then sets it
  // back.
  FRes = acmStreamPrepareHeader(FStream2, &FAsh2, 0);
  // A value of 0 marks the header as prepared for Close.
  FAsh2.dwUser = 0;
  FRes = acmStreamPrepareHeader(FStream, &FAsh, 0);
  FAsh.dwUser = 0;
  FQueue = NewQueue();
  FQueue2nd = NewQueue();
  FOutputBuf.clear();
  return 1;
}

void TAcmConversion::ConvertSourceBlock(uint32_t bytes, uint32_t flags) {
  FAsh2.cbSrcLength = bytes;
  FRes = acmStreamConvert(FStream2, &FAsh2, flags);
  // Restored to the prepared length before the next call or the unprepare.
  FAsh2.cbSrcLength = kSourceBlock;
  if (FRes == MMSYSERR_NOERROR && FAsh2.cbDstLengthUsed > 0)
    FQueue2nd->Write(FMdlBuf.data(), static_cast<int32_t>(FAsh2.cbDstLengthUsed));
}

void TAcmConversion::ConvertMiddleBlock(uint32_t bytes, uint32_t flags) {
  // May read fewer bytes than asked, and the stage converts only what actually came out of the
  // queue.
  const int32_t got = bytes > 0 ? FQueue2nd->Read(FMdlBuf2.data(), static_cast<int32_t>(bytes)) : 0;
  FAsh.cbSrcLength = static_cast<uint32_t>(got);
  FRes = acmStreamConvert(FStream, &FAsh, flags);
  FAsh.cbSrcLength = FMiddleSize;
  if (FRes == MMSYSERR_NOERROR) Append(FOutputBuf, FDstBuf.data(), FAsh.cbDstLengthUsed);
}

int32_t TAcmConversion::Encode(const void* data, int32_t bytes) {
  FOutputBuf.clear();
  if (!IsOpen()) return 0;
  // With no data or bytes ≤ 0, only what is already queued is processed.
  if (data && bytes > 0) FQueue->Write(data, bytes);
  // The test is strictly greater, so exactly 4096 queued bytes stay until more arrive or Finish
  // runs. Example: 5,000 queued bytes give one block and leave 904.
  while (FQueue->TrueLength() > kSourceBlock) {
    std::memset(FSrcBuf.data(), 0, FSrcBuf.size());
    FQueue->Read(FSrcBuf.data(), kSourceBlock);
    ConvertSourceBlock(kSourceBlock, ACM_STREAMCONVERTF_BLOCKALIGN);
    // In the same way, up to FMiddleSize middle bytes wait for the next block.
    while (FQueue2nd->TrueLength() > static_cast<int32_t>(FMiddleSize))
      ConvertMiddleBlock(FMiddleSize, ACM_STREAMCONVERTF_BLOCKALIGN);
  }
  return static_cast<int32_t>(FOutputBuf.size());
}

int32_t TAcmConversion::Finish() {
  FOutputBuf.clear();
  if (!IsOpen()) return 0;
  std::memset(FSrcBuf.data(), 0, FSrcBuf.size());
  // Only Encode fills FQueue and it leaves at most 4096 bytes, so this one block takes everything
  // that is left.
  const int32_t pending = std::min(FQueue->TrueLength(), kSourceBlock);
  const int32_t got = pending > 0 ? FQueue->Read(FSrcBuf.data(), pending) : 0;
  // The end flag drains the resampler, so the last source frames reach the codec.
  ConvertSourceBlock(static_cast<uint32_t>(got), ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END);
  while (FQueue2nd->TrueLength() > static_cast<int32_t>(FMiddleSize))
    ConvertMiddleBlock(FMiddleSize, ACM_STREAMCONVERTF_BLOCKALIGN);
  // The remainder and the codec's own buffered frames end the stream.
  ConvertMiddleBlock(static_cast<uint32_t>(FQueue2nd->TrueLength()),
                     ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_END);
  return static_cast<int32_t>(FOutputBuf.size());
}

void TAcmConversion::Close() {
  // dwUser marks a header as unprepared (1), so a second close skips it.
  if (FStream2 && FAsh2.dwUser == 0) acmStreamUnprepareHeader(FStream2, &FAsh2, 0);
  if (FStream && FAsh.dwUser == 0) acmStreamUnprepareHeader(FStream, &FAsh, 0);
  FAsh2.dwUser = 1;
  FAsh.dwUser = 1;
  // Headers are unprepared before the buffers they point into are freed.
  FSrcBuf = {};
  FMdlBuf = {};
  FMdlBuf2 = {};
  FDstBuf = {};
  // Streams close only after their headers have been unprepared.
  if (FStream2) acmStreamClose(FStream2, 0);
  if (FStream) acmStreamClose(FStream, 0);
  FStream2 = nullptr;
  FStream = nullptr;
  FSrcWave = {};
  FDestWave = {};
  FQueue.reset();
  FQueue2nd.reset();
  FOutputBuf = {};
}
