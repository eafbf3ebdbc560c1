// The C entry points of the stand-in: argument checks, handle bookkeeping and
// dispatch to the two drivers' format lists and conversion streams.

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/acm/acm.h"
#include "platform/acm/format_catalog.h"
#include "platform/acm/mp3_encode_stream.h"
#include "platform/acm/pcm_convert_stream.h"

struct TvAcmDriverId {
  int index;
};

// Each stream handle points to one of these. preparedHeaders counts headers that were prepared and
// not yet unprepared, and acmStreamClose refuses to close while it is above zero.
struct TvAcmStream {
  std::unique_ptr<TAcmCodecStream> codec;
  int preparedHeaders = 0;
};

namespace {

// The addresses of these two objects are the driver ids that enumeration callbacks receive.
TvAcmDriverId gPcmDriver{0};
TvAcmDriverId gMp3Driver{1};

// Handles handed out and not yet closed, so a stale or foreign handle is
// refused instead of followed.
std::mutex gStreamsLock;
std::unordered_set<TvAcmStream*> gStreams;

// The lookup happens under the lock, and a null handle is refused without searching.
bool Live(HACMSTREAM has) {
  std::lock_guard<std::mutex> lock(gStreamsLock);
  return has && gStreams.count(has) != 0;
}

// The reserved words of a prepared header remember what was prepared.
constexpr uint32_t kPreparedMark = 0x54764163;  // arbitrary tag
// These are indices into dwReservedDriver: the mark, then the source and destination lengths
// recorded at preparation.
enum : int { kMarkWord = 0, kSrcLenWord = 1, kDstLenWord = 2 };

bool IsPcmRecord(const WAVEFORMATEX* w) { return w && w->wFormatTag == WAVE_FORMAT_PCM; }

template <typename F>
MMRESULT Guarded(F&& body) {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return MMSYSERR_NOMEM;
  } catch (...) {
    return MMSYSERR_ERROR;
  }
}

MMRESULT SuggestFromPcm(const WAVEFORMATEX& src, WAVEFORMATEX* dst, uint32_t cbwfxDst, uint32_t flags) {
  // Each field whose flag is set is taken from dst, and every other field is taken from src; with
  // no tag flag the suggestion is PCM.
  const uint16_t tag = (flags & ACM_FORMATSUGGESTF_WFORMATTAG) ? dst->wFormatTag : WAVE_FORMAT_PCM;
  const uint16_t channels = (flags & ACM_FORMATSUGGESTF_NCHANNELS) ? dst->nChannels : src.nChannels;
  const uint32_t rate = (flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) ? dst->nSamplesPerSec : src.nSamplesPerSec;
  if (tag == WAVE_FORMAT_PCM) {
    const uint16_t bits = (flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) ? dst->wBitsPerSample : src.wBitsPerSample;
    const WAVEFORMATEX pcm = TFormatCatalog::MakePcm(channels, rate, bits);
    if (!TFormatCatalog::IsUsablePcm(pcm)) return ACMERR_NOTPOSSIBLE;
    if (cbwfxDst < sizeof(WAVEFORMATEX)) return MMSYSERR_INVALPARAM;
    std::memcpy(dst, &pcm, sizeof pcm);
    return MMSYSERR_NOERROR;
  }
  // An MP3 suggestion needs 16-bit source, and a flagged bit depth must be 0, since MP3 records
  // carry none.
  if (tag != WAVE_FORMAT_MPEGLAYER3 || src.wBitsPerSample != 16) return ACMERR_NOTPOSSIBLE;
  if ((flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) && dst->wBitsPerSample != 0) return ACMERR_NOTPOSSIBLE;
  // The codec encodes at the PCM's own rate and channel count; offer the
  // usual broadcast rate for that channel count, or the nearest legal one.
  const uint32_t wanted = channels == 1 ? 64 : 128;
  // The search steps down by 8 until IsLegalMp3 accepts a rate. For stereo it tries 128, 120, 112
  // and so on down to 8; unsigned 8 minus 8 gives 0, which ends the loop.
  for (uint32_t kbps = wanted; kbps >= 8; kbps -= 8) {
    if (!TFormatCatalog::IsLegalMp3(rate, kbps, channels)) continue;
    // The buffer size is checked only after a legal rate is found, so ACMERR_NOTPOSSIBLE takes
    // precedence over MMSYSERR_INVALPARAM.
    if (cbwfxDst < sizeof(MPEGLAYER3WAVEFORMAT)) return MMSYSERR_INVALPARAM;
    const MPEGLAYER3WAVEFORMAT mp3 = TFormatCatalog::MakeMp3(channels, rate, kbps);
    std::memcpy(dst, &mp3, sizeof mp3);
    return MMSYSERR_NOERROR;
  }
  return ACMERR_NOTPOSSIBLE;
}

// There is only one possible answer, 16-bit PCM at the source's rate and channel count; any
// flagged field that disagrees with it makes the suggestion impossible.
MMRESULT SuggestFromMp3(const WAVEFORMATEX& src, WAVEFORMATEX* dst, uint32_t cbwfxDst, uint32_t flags) {
  // The codec decodes to 16-bit PCM at the stream's rate and channel count.
  const WAVEFORMATEX pcm = TFormatCatalog::MakePcm(src.nChannels, src.nSamplesPerSec, 16);
  if ((flags & ACM_FORMATSUGGESTF_WFORMATTAG) && dst->wFormatTag != WAVE_FORMAT_PCM) return ACMERR_NOTPOSSIBLE;
  if ((flags & ACM_FORMATSUGGESTF_NCHANNELS) && dst->nChannels != pcm.nChannels) return ACMERR_NOTPOSSIBLE;
  if ((flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) && dst->nSamplesPerSec != pcm.nSamplesPerSec)
    return ACMERR_NOTPOSSIBLE;
  if ((flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) && dst->wBitsPerSample != 16) return ACMERR_NOTPOSSIBLE;
  if (cbwfxDst < sizeof(WAVEFORMATEX)) return MMSYSERR_INVALPARAM;
  std::memcpy(dst, &pcm, sizeof pcm);
  return MMSYSERR_NOERROR;
}

// The source must be usable PCM. A PCM destination gets a PcmConvertStream; any other destination
// is checked as MP3, sized by its own cbSize. A null return means the pair cannot be converted.
std::unique_ptr<TAcmCodecStream> OpenCodec(const WAVEFORMATEX* src, const WAVEFORMATEX* dst) {
  if (!TFormatCatalog::IsUsablePcm(*src)) return nullptr;
  if (IsPcmRecord(dst)) {
    if (!TFormatCatalog::IsUsablePcm(*dst)) return nullptr;
    return TPcmConvertStream::Open(*src, *dst);
  }
  // The codec reads 16-bit PCM of the MP3 format's own rate and channels.
  if (!TFormatCatalog::IsUsableMp3(dst, sizeof(WAVEFORMATEX) + dst->cbSize)) return nullptr;
  if (src->wBitsPerSample != 16 || src->nChannels != dst->nChannels || src->nSamplesPerSec != dst->nSamplesPerSec)
    return nullptr;
  return TMp3EncodeStream::Open(*src, *dst);
}

}  // namespace

extern "C" {

MMRESULT acmMetrics(HACMOBJ hao, uint32_t uMetric, void* pMetric) {
  if (hao) return MMSYSERR_INVALHANDLE;
  if (!pMetric) return MMSYSERR_INVALPARAM;
  if (uMetric != ACM_METRIC_MAX_SIZE_FORMAT) return MMSYSERR_NOTSUPPORTED;
  const uint32_t size = TFormatCatalog::MaxFormatSize();
  // Writing through memcpy means pMetric needs no particular alignment.
  std::memcpy(pMetric, &size, sizeof size);
  return MMSYSERR_NOERROR;
}

MMRESULT acmFormatEnumA(HACMDRIVER had, ACMFORMATDETAILSA* pafd, ACMFORMATENUMCBA fnCallback, uintptr_t dwInstance,
                        uint32_t fdwEnum) {
  return Guarded([&]() -> MMRESULT {
    if (had) return MMSYSERR_INVALHANDLE;
    if (!pafd || !fnCallback || !pafd->pwfx || pafd->cbStruct < sizeof(ACMFORMATDETAILSA)) return MMSYSERR_INVALPARAM;
    if (fdwEnum & ~ACM_FORMATENUMF_WFORMATTAG) return MMSYSERR_INVALFLAG;
    const bool byTag = (fdwEnum & ACM_FORMATENUMF_WFORMATTAG) != 0;
    const uint16_t tag = byTag ? pafd->pwfx->wFormatTag : 0;
    struct Driver {
      HACMDRIVERID id;
      uint16_t tag;
      const std::vector<TAcmFormatEntry>* formats;
    };
    const Driver drivers[] = {{&gPcmDriver, WAVE_FORMAT_PCM, &TFormatCatalog::PcmFormats()},
                              {&gMp3Driver, WAVE_FORMAT_MPEGLAYER3, &TFormatCatalog::Mp3Formats()}};
    // The needed size covers only drivers that pass the filter, so a buffer too small for any of
    // their records fails before any callback is made.
    uint32_t needed = 0;
    for (const Driver& d : drivers)
      if (!byTag || d.tag == tag)
        for (const TAcmFormatEntry& e : *d.formats) needed = std::max<uint32_t>(needed, e.record.size());
    if (pafd->cbwfx < needed) return MMSYSERR_INVALPARAM;

    WAVEFORMATEX* buffer = pafd->pwfx;
    const uint32_t bufferSize = pafd->cbwfx;
    for (const Driver& d : drivers) {
      if (byTag && d.tag != tag) continue;
      uint32_t index = 0;
      for (const TAcmFormatEntry& e : *d.formats) {
        // The buffer is zeroed on every pass so bytes of a longer earlier record do not trail a
        // shorter one. pwfx and cbwfx are reset because the callback gets pafd writable.
        std::memset(buffer, 0, bufferSize);
        std::memcpy(buffer, e.record.data(), e.record.size());
        pafd->pwfx = buffer;
        pafd->cbwfx = bufferSize;
        // The format index restarts at 0 for each driver.
        pafd->dwFormatIndex = index++;
        pafd->dwFormatTag = d.tag;
        pafd->fdwSupport = e.support;
        std::memset(pafd->szFormat, 0, sizeof pafd->szFormat);
        // The memset plus a copy of at most size - 1 bytes always leaves a terminating zero.
        std::strncpy(pafd->szFormat, e.description.c_str(), sizeof pafd->szFormat - 1);
        // A zero from the callback stops the whole enumeration and still reports success.
        if (!fnCallback(d.id, pafd, dwInstance, e.support)) return MMSYSERR_NOERROR;
      }
    }
    return MMSYSERR_NOERROR;
  });
}

MMRESULT acmFormatSuggest(HACMDRIVER had, const WAVEFORMATEX* pwfxSrc, WAVEFORMATEX* pwfxDst, uint32_t cbwfxDst,
                          uint32_t fdwSuggest) {
  if (had) return MMSYSERR_INVALHANDLE;
  if (!pwfxSrc || !pwfxDst) return MMSYSERR_INVALPARAM;
  const uint32_t known = ACM_FORMATSUGGESTF_WFORMATTAG | ACM_FORMATSUGGESTF_NCHANNELS |
                         ACM_FORMATSUGGESTF_NSAMPLESPERSEC | ACM_FORMATSUGGESTF_WBITSPERSAMPLE;
  if (fdwSuggest & ~known) return MMSYSERR_INVALFLAG;
  // The source is tried as usable PCM first, then as MP3 sized by its cbSize; anything else cannot
  // be converted.
  if (TFormatCatalog::IsUsablePcm(*pwfxSrc)) return SuggestFromPcm(*pwfxSrc, pwfxDst, cbwfxDst, fdwSuggest);
  if (TFormatCatalog::IsUsableMp3(pwfxSrc, sizeof(WAVEFORMATEX) + pwfxSrc->cbSize))
    return SuggestFromMp3(*pwfxSrc, pwfxDst, cbwfxDst, fdwSuggest);
  return ACMERR_NOTPOSSIBLE;
}

MMRESULT acmStreamOpen(HACMSTREAM* phas, HACMDRIVER had, const WAVEFORMATEX* pwfxSrc, const WAVEFORMATEX* pwfxDst,
                       const void* pwfltr, uintptr_t dwCallback, uintptr_t dwInstance, uint32_t fdwOpen) {
  return Guarded([&]() -> MMRESULT {
    // In query mode the codec is built only to test the pair and is then discarded without
    // creating a handle, which is why phas may be null.
    const bool query = (fdwOpen & ACM_STREAMOPENF_QUERY) != 0;
    // Clearing the handle first means every failure path leaves *phas null.
    if (phas) *phas = nullptr;
    if (had) return MMSYSERR_INVALHANDLE;
    if (!pwfxSrc || !pwfxDst || (!phas && !query)) return MMSYSERR_INVALPARAM;
    // No filters and no completion callbacks: conversion is always synchronous.
    if (pwfltr || dwCallback) return MMSYSERR_NOTSUPPORTED;
    if (fdwOpen & ~(ACM_STREAMOPENF_QUERY | ACM_STREAMOPENF_NONREALTIME)) return MMSYSERR_INVALFLAG;
    std::unique_ptr<TAcmCodecStream> codec = OpenCodec(pwfxSrc, pwfxDst);
    if (!codec) return ACMERR_NOTPOSSIBLE;
    if (query) return MMSYSERR_NOERROR;
    auto stream = std::make_unique<TvAcmStream>();
    stream->codec = std::move(codec);
    // Registration happens under the lock. Once released, the stream belongs to the handle until
    // acmStreamClose deletes it.
    std::lock_guard<std::mutex> lock(gStreamsLock);
    gStreams.insert(stream.get());
    *phas = stream.release();
    return MMSYSERR_NOERROR;
  });
}

MMRESULT acmStreamSize(HACMSTREAM has, uint32_t cbInput, uint32_t* pdwOutputBytes, uint32_t fdwSize) {
  if (!Live(has)) return MMSYSERR_INVALHANDLE;
  if (!pdwOutputBytes) return MMSYSERR_INVALPARAM;
  if (fdwSize == ACM_STREAMSIZEF_SOURCE) {
    *pdwOutputBytes = has->codec->OutputBound(cbInput);
  } else if (fdwSize == ACM_STREAMSIZEF_DESTINATION) {
    *pdwOutputBytes = has->codec->SourceFor(cbInput);
  } else {
    return MMSYSERR_INVALFLAG;
  }
  // A zero answer for a nonzero input is reported as impossible, for example when SourceFor finds
  // that not even one block fits.
  return *pdwOutputBytes == 0 && cbInput != 0 ? ACMERR_NOTPOSSIBLE : MMSYSERR_NOERROR;
}

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwPrepare) {
  if (!Live(has)) return MMSYSERR_INVALHANDLE;
  if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER) || !pash->pbSrc || !pash->pbDst) return MMSYSERR_INVALPARAM;
  if (fdwPrepare != 0) return MMSYSERR_INVALFLAG;
  // Preparing an already prepared header succeeds without counting it a second time.
  if (pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) return MMSYSERR_NOERROR;
  pash->dwReservedDriver[kMarkWord] = kPreparedMark;
  // The lengths recorded here become the upper bounds that acmStreamConvert enforces.
  pash->dwReservedDriver[kSrcLenWord] = pash->cbSrcLength;
  pash->dwReservedDriver[kDstLenWord] = pash->cbDstLength;
  // The status is replaced rather than OR-ed, which clears any DONE left by earlier use.
  pash->fdwStatus = ACMSTREAMHEADER_STATUSF_PREPARED;
  ++has->preparedHeaders;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwConvert) {
  return Guarded([&]() -> MMRESULT {
    if (!Live(has)) return MMSYSERR_INVALHANDLE;
    if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
    if (fdwConvert & ~(ACM_STREAMCONVERTF_BLOCKALIGN | ACM_STREAMCONVERTF_START | ACM_STREAMCONVERTF_END))
      return MMSYSERR_INVALFLAG;
    // Both the status flag and the mark must match, so a header prepared on nothing or merely
    // flagged by hand is refused.
    if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) || pash->dwReservedDriver[kMarkWord] != kPreparedMark)
      return ACMERR_UNPREPARED;
    // The lengths may shrink after preparation, never grow past the buffers.
    if (pash->cbSrcLength > pash->dwReservedDriver[kSrcLenWord] ||
        pash->cbDstLength > pash->dwReservedDriver[kDstLenWord])
      return MMSYSERR_INVALPARAM;
    // DONE is cleared before converting and set afterwards even when Convert returns an error
    // code; an exception skips the steps below and leaves DONE cleared.
    pash->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_DONE;
    uint32_t used = 0, produced = 0;
    const MMRESULT rc = has->codec->Convert(pash->pbSrc, pash->cbSrcLength, pash->pbDst, pash->cbDstLength,
                                            (fdwConvert & ACM_STREAMCONVERTF_END) != 0, &used, &produced);
    pash->cbSrcLengthUsed = used;
    pash->cbDstLengthUsed = produced;
    pash->fdwStatus |= ACMSTREAMHEADER_STATUSF_DONE;
    return rc;
  });
}

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwUnprepare) {
  if (!Live(has)) return MMSYSERR_INVALHANDLE;
  if (!pash || pash->cbStruct < sizeof(ACMSTREAMHEADER)) return MMSYSERR_INVALPARAM;
  if (fdwUnprepare != 0) return MMSYSERR_INVALFLAG;
  if (!(pash->fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED) || pash->dwReservedDriver[kMarkWord] != kPreparedMark)
    return ACMERR_UNPREPARED;
  pash->fdwStatus &= ~ACMSTREAMHEADER_STATUSF_PREPARED;
  // Zeroing the mark makes the header fail the prepared check even if its flag is set again by
  // hand.
  pash->dwReservedDriver[kMarkWord] = 0;
  // Bringing the count back toward zero is what allows acmStreamClose to succeed.
  --has->preparedHeaders;
  return MMSYSERR_NOERROR;
}

MMRESULT acmStreamClose(HACMSTREAM has, uint32_t fdwClose) {
  if (fdwClose != 0) return MMSYSERR_INVALFLAG;
  {
    std::lock_guard<std::mutex> lock(gStreamsLock);
    // The lookup, the busy check and the removal share one lock, so two closes of the same handle
    // cannot both get past it.
    if (!has || gStreams.count(has) == 0) return MMSYSERR_INVALHANDLE;
    if (has->preparedHeaders > 0) return ACMERR_BUSY;
    gStreams.erase(has);
  }
  // The delete happens outside the lock, and it also frees the codec held by the unique_ptr.
  delete has;
  return MMSYSERR_NOERROR;
}

}  // extern "C"
