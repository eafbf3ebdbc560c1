/* The C interface of libpavona.so, the in-process MP3 encoder. The program
 * loads the library at run time and binds these seven functions by name.
 * Only one call may be in progress at a time; the library serialises calls
 * made from several threads anyway. */
#ifndef TAVIREL_PAVONA_PAVONA_H
#define TAVIREL_PAVONA_PAVONA_H

#include <stdint.h>

#include "platform/acm/acm_types.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Lists the MP3 formats the codec offers; returns how many. Replaces the
 * list of an earlier call. */
typedef int32_t (*TPavonaScanFormat)(void);
/* Copies profile Index's name (at most 128 UTF-16 units and a zero; Name
 * must hold 129) and its 32-byte record. Either may be null. Returns 1. */
typedef int32_t (*TPavonaGetFormat)(int32_t Index, uint16_t* Name, void* Format);
/* Starts a conversion from PCM Source to MP3 Dest. 1: ready; 0: a null
 * argument; -1 to -4: the pair cannot be converted. */
typedef int32_t (*TPavonaInitialize)(const WAVEFORMATEX* Source, const MPEGLAYER3WAVEFORMAT* Dest);
/* Queues Bytes of PCM (Data may be null) and hands out the MP3 bytes made
 * by this call; they stay valid until the next call. */
typedef void (*TPavonaEncode)(const void* Data, int32_t Bytes, void** OutData, int32_t* OutBytes);
/* Encodes what is still queued, ends the conversion and hands out the last
 * MP3 bytes (valid until the next call); returns their count. */
typedef int32_t (*TPavonaEncodeFinish)(void** OutData, int32_t* OutBytes);
/* Interactive format choice; there is no chooser here, so nothing is ever
 * chosen: both outputs become null and the result is -1. */
typedef int32_t (*TPavonaSelectFormat)(void** ChosenFormat, void** Chooser);
/* Ends any conversion and the worker thread, frees the profile list. */
typedef void (*TPavonaFinalize)(void* P1, void* P2);

#ifdef __cplusplus
}
#endif

#endif
