/* Records and constants of the audio compression manager stand-in.
 * Plain C so that C programs can share the record layouts. Every record is
 * byte-packed: the sizes below are part of the contract with callers. */
#ifndef TAVIREL_PLATFORM_ACM_ACM_TYPES_H
#define TAVIREL_PLATFORM_ACM_ACM_TYPES_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t MMRESULT;

/* Results. */
#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define ACMERR_NOTPOSSIBLE 512
#define ACMERR_BUSY 513
#define ACMERR_UNPREPARED 514
#define ACMERR_CANCELED 515

/* Format tags. */
#define WAVE_FORMAT_PCM 1
#define WAVE_FORMAT_MPEGLAYER3 85

/* acmMetrics */
#define ACM_METRIC_MAX_SIZE_FORMAT 50

/* acmFormatEnumA / acmFormatSuggest: which fields of the destination are fixed. */
#define ACM_FORMATENUMF_WFORMATTAG 0x00010000u
#define ACM_FORMATSUGGESTF_WFORMATTAG 0x00010000u
#define ACM_FORMATSUGGESTF_NCHANNELS 0x00020000u
#define ACM_FORMATSUGGESTF_NSAMPLESPERSEC 0x00040000u
#define ACM_FORMATSUGGESTF_WBITSPERSAMPLE 0x00080000u

/* Driver support flags reported with each enumerated format. */
#define ACMDRIVERDETAILS_SUPPORTF_CODEC 0x00000001u
#define ACMDRIVERDETAILS_SUPPORTF_CONVERTER 0x00000002u

/* acmStreamOpen */
#define ACM_STREAMOPENF_QUERY 0x00000001u
#define ACM_STREAMOPENF_NONREALTIME 0x00000004u

/* acmStreamSize */
#define ACM_STREAMSIZEF_SOURCE 0x00000000u
#define ACM_STREAMSIZEF_DESTINATION 0x00000001u

/* acmStreamConvert */
#define ACM_STREAMCONVERTF_BLOCKALIGN 0x00000004u
#define ACM_STREAMCONVERTF_START 0x00000010u
#define ACM_STREAMCONVERTF_END 0x00000020u

/* Stream header status. */
#define ACMSTREAMHEADER_STATUSF_DONE 0x00010000u
#define ACMSTREAMHEADER_STATUSF_PREPARED 0x00020000u

/* MP3 format record details. */
#define MPEGLAYER3_WFX_EXTRA_BYTES 12
#define MPEGLAYER3_ID_MPEG 1
#define MPEGLAYER3_FLAG_PADDING_ISO 0x00000000u

#define ACMFORMATDETAILS_FORMAT_CHARS 256

#pragma pack(push, 1)

typedef struct WAVEFORMATEX {
  uint16_t wFormatTag;
  uint16_t nChannels;
  uint32_t nSamplesPerSec;
  uint32_t nAvgBytesPerSec;
  uint16_t nBlockAlign;
  uint16_t wBitsPerSample;
  uint16_t cbSize; /* bytes of format-specific data that follow */
} WAVEFORMATEX;

typedef struct MPEGLAYER3WAVEFORMAT {
  WAVEFORMATEX wfx;
  uint16_t wID;
  uint32_t fdwFlags;
  uint16_t nBlockSize;
  uint16_t nFramesPerBlock;
  uint16_t nCodecDelay;
} MPEGLAYER3WAVEFORMAT;

typedef struct ACMFORMATDETAILSA {
  uint32_t cbStruct;
  uint32_t dwFormatIndex;
  uint32_t dwFormatTag;
  uint32_t fdwSupport;
  WAVEFORMATEX* pwfx;
  uint32_t cbwfx;
  char szFormat[ACMFORMATDETAILS_FORMAT_CHARS];
} ACMFORMATDETAILSA;

typedef struct ACMSTREAMHEADER {
  uint32_t cbStruct;
  uint32_t fdwStatus;
  uintptr_t dwUser;
  uint8_t* pbSrc;
  uint32_t cbSrcLength;
  uint32_t cbSrcLengthUsed;
  uintptr_t dwSrcUser;
  uint8_t* pbDst;
  uint32_t cbDstLength;
  uint32_t cbDstLengthUsed;
  uintptr_t dwDstUser;
  uint32_t dwReservedDriver[15];
} ACMSTREAMHEADER;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");
static_assert(sizeof(MPEGLAYER3WAVEFORMAT) == 30, "MPEGLAYER3WAVEFORMAT is 30 bytes");
static_assert(sizeof(ACMFORMATDETAILSA) == 284, "ACMFORMATDETAILSA is 284 bytes");
static_assert(sizeof(ACMSTREAMHEADER) == 124, "ACMSTREAMHEADER is 124 bytes");
#else
_Static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX is 18 bytes");
_Static_assert(sizeof(MPEGLAYER3WAVEFORMAT) == 30, "MPEGLAYER3WAVEFORMAT is 30 bytes");
_Static_assert(sizeof(ACMFORMATDETAILSA) == 284, "ACMFORMATDETAILSA is 284 bytes");
_Static_assert(sizeof(ACMSTREAMHEADER) == 124, "ACMSTREAMHEADER is 124 bytes");
#endif

/* Opaque handles. A null handle where a driver is asked for means "any driver". */
typedef struct TvAcmDriverId* HACMDRIVERID;
typedef struct TvAcmDriver* HACMDRIVER;
typedef struct TvAcmStream* HACMSTREAM;
typedef void* HACMOBJ;

/* Called once per enumerated format; return 0 to stop the enumeration. */
typedef int (*ACMFORMATENUMCBA)(HACMDRIVERID hadid, ACMFORMATDETAILSA* pafd, uintptr_t dwInstance,
                                uint32_t fdwSupport);

#ifdef __cplusplus
}
#endif

#endif
