/* The C interface of libtavirel_decode.so, the music-file decoder. It is the
 * one part of the program that needs FFmpeg's demuxers and decoders, whose
 * libraries pull in many more (video codecs, TLS, image formats): the program
 * loads it from its directory only when a file is first opened, so a run that
 * plays no file never maps them.
 *
 * One export, TavirelDecodeModule, hands out a table of functions for the
 * interface version the caller was built with. A stream is used by one thread
 * at a time; different streams may be used on different threads. Nothing
 * thrown inside the library crosses this boundary. */
#ifndef TAVIREL_DECODE_DECODE_MODULE_H
#define TAVIREL_DECODE_DECODE_MODULE_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TAVIREL_DECODE_INTERFACE 1

typedef struct TDecodeStream TDecodeStream;

/* One tag of a stream, lower-case key, UTF-8 value. */
typedef void (*TDecodeTagVisitor)(void* context, const char* key, const char* value);

typedef struct TDecodeModuleApi {
  uint32_t Interface; /* TAVIREL_DECODE_INTERFACE */
  /* Opens and probes a file for 44,100 Hz stereo signed 16-bit output. Null
   * on failure, with the reason (without the path) in Error, cut to
   * ErrorSize - 1 bytes and zero-ended. */
  TDecodeStream* (*Open)(const char* Path, char* Error, size_t ErrorSize);
  void (*Close)(TDecodeStream* Stream);
  /* Decoded length in bytes (whole frames), -1 when unknown. */
  int64_t (*LengthBytes)(const TDecodeStream* Stream);
  /* Calls Visit for every tag; the container's value comes before the audio
   * stream's for the same key. */
  void (*Tags)(const TDecodeStream* Stream, TDecodeTagVisitor Visit, void* Context);
  /* Moves to a byte position of the decoded stream (a whole frame). */
  void (*Seek)(TDecodeStream* Stream, int64_t Bytes);
  /* Decodes up to Frames interleaved stereo frames into Dest; fewer only at
   * the end of the file (or when the decoder broke off). */
  size_t (*Read)(TDecodeStream* Stream, int16_t* Dest, size_t Frames);
  /* Run-time versions of libavcodec and libavformat, packed major << 16 |
   * minor << 8 | micro. */
  unsigned (*CodecVersion)(void);
  unsigned (*FormatVersion)(void);
} TDecodeModuleApi;

/* The table for interface version Interface, or null when this library
 * speaks another version. */
typedef const TDecodeModuleApi* (*TDecodeModuleEntry)(uint32_t Interface);

#ifdef __cplusplus
}
#endif

#endif
