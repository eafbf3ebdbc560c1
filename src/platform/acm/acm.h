/* The audio compression manager stand-in: format queries and conversion
 * streams for two drivers, a PCM converter (libswresample) and an MPEG
 * Layer III codec (libmp3lame). Conversion is PCM -> PCM or PCM -> MP3.
 *
 * Thread safety: the format functions may be called from any thread; one
 * stream must be used by one thread at a time. */
#ifndef TAVIREL_PLATFORM_ACM_ACM_H
#define TAVIREL_PLATFORM_ACM_ACM_H

#include "platform/acm/acm_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Only ACM_METRIC_MAX_SIZE_FORMAT: the largest format record of all drivers,
 * written as a uint32_t to pMetric. */
MMRESULT acmMetrics(HACMOBJ hao, uint32_t uMetric, void* pMetric);

/* Reports every format of every driver (had must be null) to fnCallback.
 * pafd->pwfx/cbwfx give the buffer the format is copied into; with
 * ACM_FORMATENUMF_WFORMATTAG only formats of pafd->pwfx->wFormatTag. */
MMRESULT acmFormatEnumA(HACMDRIVER had, ACMFORMATDETAILSA* pafd, ACMFORMATENUMCBA fnCallback,
                        uintptr_t dwInstance, uint32_t fdwEnum);

/* Fills pwfxDst with a format that pwfxSrc can be converted to; the fields
 * named by the ACM_FORMATSUGGESTF_ flags are taken as given in pwfxDst. */
MMRESULT acmFormatSuggest(HACMDRIVER had, const WAVEFORMATEX* pwfxSrc, WAVEFORMATEX* pwfxDst,
                          uint32_t cbwfxDst, uint32_t fdwSuggest);

MMRESULT acmStreamOpen(HACMSTREAM* phas, HACMDRIVER had, const WAVEFORMATEX* pwfxSrc,
                       const WAVEFORMATEX* pwfxDst, const void* pwfltr, uintptr_t dwCallback,
                       uintptr_t dwInstance, uint32_t fdwOpen);

/* With ACM_STREAMSIZEF_SOURCE: the largest output one conversion of cbInput
 * source bytes can produce. With ACM_STREAMSIZEF_DESTINATION: the source
 * bytes whose output is sure to fit in cbInput bytes. */
MMRESULT acmStreamSize(HACMSTREAM has, uint32_t cbInput, uint32_t* pdwOutputBytes, uint32_t fdwSize);

MMRESULT acmStreamPrepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwPrepare);

/* Converts pash->cbSrcLength bytes (whole source blocks only) into pbDst and
 * reports the bytes used and produced. ACM_STREAMCONVERTF_END also drains
 * what the converter still holds; the stream is finished afterwards. */
MMRESULT acmStreamConvert(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwConvert);

MMRESULT acmStreamUnprepareHeader(HACMSTREAM has, ACMSTREAMHEADER* pash, uint32_t fdwUnprepare);

/* Fails with ACMERR_BUSY while a header is still prepared on the stream. */
MMRESULT acmStreamClose(HACMSTREAM has, uint32_t fdwClose);

#ifdef __cplusplus
}
#endif

#endif
