/* Drives libpavona.so through its seven exports only, as the program does:
 * load, scan, read profiles, initialise, encode, finish, finalise, unload.
 * Plain C on purpose: it proves the exports need nothing but C and the
 * record layouts. Usage: pavona_abi_check /path/to/libpavona.so */
#include <dirent.h>
#include <dlfcn.h>
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "platform/acm/acm_types.h"

typedef int32_t (*ScanFormatFn)(void);
typedef int32_t (*GetFormatFn)(int32_t, uint16_t*, void*);
typedef int32_t (*InitializeFn)(const WAVEFORMATEX*, const MPEGLAYER3WAVEFORMAT*);
typedef void (*EncodeFn)(const void*, int32_t, void**, int32_t*);
typedef int32_t (*EncodeFinishFn)(void**, int32_t*);
typedef int32_t (*SelectFormatFn)(void**, void**);
typedef void (*FinalizeFn)(void*, void*);

static ScanFormatFn ScanFormat;
static GetFormatFn GetFormat;
static InitializeFn Initialize;
static EncodeFn Encode;
static EncodeFinishFn EncodeFinish;
static SelectFormatFn SelectFormat;
static FinalizeFn Finalize;

static int failures;
#define CHECK(cond, ...)                                   \
  do {                                                     \
    if (!(cond)) {                                         \
      ++failures;                                          \
      fprintf(stderr, "FAILED line %d: %s: ", __LINE__, #cond); \
      fprintf(stderr, __VA_ARGS__);                        \
      fputc('\n', stderr);                                 \
    }                                                      \
  } while (0)

/* ---- a growable byte buffer ---- */
typedef struct {
  uint8_t* data;
  size_t size, cap;
} Bytes;

static void Append(Bytes* b, const void* data, size_t n) {
  if (b->size + n > b->cap) {
    b->cap = (b->size + n) * 2;
    b->data = realloc(b->data, b->cap);
    if (!b->data) abort();
  }
  memcpy(b->data + b->size, data, n);
  b->size += n;
}

/* ---- MPEG audio frame walking ---- */
/* Length in bytes of the Layer III frame whose header starts at h, or -1. */
static int FrameLength(const uint8_t* h, int* samplesPerFrame) {
  static const int kbps1[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1};
  static const int kbps2[16] = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1};
  static const int rates[4][3] = {{11025, 12000, 8000}, {0, 0, 0}, {22050, 24000, 16000}, {44100, 48000, 32000}};
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return -1;
  int version = (h[1] >> 3) & 3, layer = (h[1] >> 1) & 3;
  int bitrateIndex = h[2] >> 4, rateIndex = (h[2] >> 2) & 3, padding = (h[2] >> 1) & 1;
  if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return -1;
  int kbps = version == 3 ? kbps1[bitrateIndex] : kbps2[bitrateIndex];
  *samplesPerFrame = version == 3 ? 1152 : 576;
  return (version == 3 ? 144000 : 72000) * kbps / rates[version][rateIndex] + padding;
}

/* Number of whole frames that exactly tile the bytes, or -1. */
static long CountFrames(const uint8_t* data, size_t size, int* samplesPerFrame) {
  size_t offset = 0;
  long frames = 0;
  while (offset + 4 <= size) {
    int n = FrameLength(data + offset, samplesPerFrame);
    if (n <= 0) return -1;
    offset += (size_t)n;
    ++frames;
  }
  return offset == size ? frames : -1;
}

static int ThreadCount(void) {
  int n = 0;
  DIR* dir = opendir("/proc/self/task");
  struct dirent* e;
  if (!dir) return -1;
  while ((e = readdir(dir)) != NULL)
    if (e->d_name[0] != '.') ++n;
  closedir(dir);
  return n;
}

static int NameEquals(const uint16_t* name, const char* ascii) {
  size_t i = 0;
  for (; ascii[i]; ++i)
    if (name[i] != (uint16_t)(unsigned char)ascii[i]) return 0;
  return name[i] == 0;
}

static WAVEFORMATEX Pcm(uint16_t channels, uint32_t rate) {
  WAVEFORMATEX w;
  memset(&w, 0, sizeof w);
  w.wFormatTag = WAVE_FORMAT_PCM;
  w.nChannels = channels;
  w.nSamplesPerSec = rate;
  w.wBitsPerSample = 16;
  w.nBlockAlign = (uint16_t)(channels * 2);
  w.nAvgBytesPerSec = rate * w.nBlockAlign;
  return w;
}

/* 1 kHz at half scale, 16-bit stereo at 44.1 kHz, starting at frame `first`. */
static void Tone(int16_t* out, long frames, long first) {
  for (long i = 0; i < frames; ++i) {
    int16_t v = (int16_t)lrint(16384.0 * sin(2.0 * M_PI * 1000.0 * (double)(first + i) / 44100.0));
    out[2 * i] = v;
    out[2 * i + 1] = v;
  }
}

static int Bind(void* lib) {
  ScanFormat = (ScanFormatFn)dlsym(lib, "ScanFormat");
  GetFormat = (GetFormatFn)dlsym(lib, "GetFormat");
  Initialize = (InitializeFn)dlsym(lib, "Initialize");
  Encode = (EncodeFn)dlsym(lib, "Encode");
  EncodeFinish = (EncodeFinishFn)dlsym(lib, "EncodeFinish");
  SelectFormat = (SelectFormatFn)dlsym(lib, "SelectFormat");
  Finalize = (FinalizeFn)dlsym(lib, "Finalize");
  return ScanFormat && GetFormat && Initialize && Encode && EncodeFinish && SelectFormat && Finalize;
}

/* Encode and finish must not touch anything while no conversion exists. */
static void CheckNoWorker(const char* when) {
  int16_t pcm[4096];
  void* out = (void*)&failures;
  int32_t outBytes = -7;
  memset(pcm, 0, sizeof pcm);
  Encode(pcm, (int32_t)sizeof pcm, &out, &outBytes);
  CHECK(out == (void*)&failures && outBytes == -7, "Encode changed its outputs %s", when);
  out = (void*)&failures;
  outBytes = -7;
  CHECK(EncodeFinish(&out, &outBytes) == 0, "EncodeFinish reported bytes %s", when);
  CHECK(out == NULL && outBytes == 0, "EncodeFinish outputs %s", when);
}

/* Finds the profile of that name; also checks every name's bounds. */
static int FindProfile(int32_t count, const char* wanted) {
  int found = -1;
  for (int32_t i = 0; i < count; ++i) {
    uint16_t name[200];
    uint8_t record[40];
    for (int k = 0; k < 200; ++k) name[k] = 0xFFFF;
    memset(record, 0xEE, sizeof record);
    CHECK(GetFormat(i, name, NULL) == 1, "GetFormat(%d, name)", i);
    CHECK(GetFormat(i, NULL, record) == 1, "GetFormat(%d, record)", i);
    int len = 0;
    while (len <= 128 && name[len] != 0) ++len;
    CHECK(len >= 1 && len <= 128, "profile %d name not terminated within 128 units", i);
    for (int k = 129; k < 200; ++k) CHECK(name[k] == 0xFFFF, "profile %d name wrote past 129 units", i);
    for (int k = 32; k < 40; ++k) CHECK(record[k] == 0xEE, "profile %d record wrote past 32 bytes", i);
    const MPEGLAYER3WAVEFORMAT* f = (const MPEGLAYER3WAVEFORMAT*)record;
    CHECK(f->wfx.wFormatTag == WAVE_FORMAT_MPEGLAYER3 && f->wfx.cbSize == 12, "profile %d is not MP3", i);
    if (NameEquals(name, wanted)) found = i;
  }
  return found;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s libpavona.so\n", argv[0]);
    return 2;
  }
  const int threadsAtStart = ThreadCount();
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib || !Bind(lib)) {
    fprintf(stderr, "cannot load or bind %s: %s\n", argv[1], dlerror());
    return 1;
  }

  /* Profiles: a second scan replaces the list; null buffers are left alone. */
  const int32_t count = ScanFormat();
  CHECK(count > 0, "no profiles");
  CHECK(ScanFormat() == count, "a second scan did not replace the list");
  CHECK(GetFormat(0, NULL, NULL) == 1, "GetFormat with null buffers");
  const int p128 = FindProfile(count, "128 kBit/s, 44,100 Hz, Stereo");
  CHECK(p128 >= 0, "no 128 kbit/s 44.1 kHz stereo profile");
  if (p128 < 0) return 1;
  uint8_t record[32];
  GetFormat(p128, NULL, record);
  MPEGLAYER3WAVEFORMAT mp3;
  memcpy(&mp3, record, sizeof mp3);
  CHECK(mp3.wfx.nSamplesPerSec == 44100 && mp3.wfx.nChannels == 2 && mp3.wfx.nAvgBytesPerSec == 16000,
        "profile record does not match its name");

  /* No conversion yet, null arguments, refused pairs: nothing starts. */
  const WAVEFORMATEX pcm = Pcm(2, 44100);
  CheckNoWorker("before Initialize");
  CHECK(Initialize(NULL, &mp3) == 0, "null source");
  CHECK(Initialize(&pcm, NULL) == 0, "null destination");
  CheckNoWorker("after a null argument");
  WAVEFORMATEX noChannels = Pcm(2, 44100);
  noChannels.nChannels = 0;
  CHECK(Initialize(&noChannels, &mp3) == -1, "source without channels");
  MPEGLAYER3WAVEFORMAT illegal = mp3;
  illegal.wfx.nAvgBytesPerSec = 8 * 125; /* 8 kbit/s does not exist at 44.1 kHz */
  CHECK(Initialize(&pcm, &illegal) == -2, "illegal MP3 format");
  CheckNoWorker("after a refused pair");

  /* A conversion. */
  CHECK(Initialize(&pcm, &mp3) == 1, "Initialize");
  enum { kSeconds = 6, kFrames = 44100 * kSeconds };
  int16_t* tone = malloc(sizeof(int16_t) * 2 * kFrames);
  Tone(tone, kFrames, 0);
  const uint8_t* in = (const uint8_t*)tone;
  const size_t total = sizeof(int16_t) * 2 * kFrames;
  Bytes stream = {0};
  void* out = NULL;
  int32_t outBytes = -1;

  /* Up to 4096 queued bytes convert nothing and stay queued. */
  Encode(in, 4000, &out, &outBytes);
  CHECK(outBytes == 0, "4000 bytes gave %d", outBytes);
  Encode(in + 4000, 96, &out, &outBytes);
  CHECK(outBytes == 0, "4096 bytes gave %d", outBytes);
  Encode(NULL, 0, &out, &outBytes);
  CHECK(outBytes == 0, "a null Encode gave %d", outBytes);
  size_t offset = 4096;
  /* Uneven and odd-sized pieces, so that blocks straddle every call. */
  const size_t pieces[] = {1, 17640, 333, 4097, 8191, 2, 70000};
  for (size_t k = 0; offset < total / 2; k = (k + 1) % (sizeof pieces / sizeof pieces[0])) {
    size_t n = pieces[k];
    Encode(in + offset, (int32_t)n, &out, &outBytes);
    CHECK(outBytes >= 0, "negative count");
    if (outBytes > 0) Append(&stream, out, (size_t)outBytes);
    offset += n;
  }
  /* The rest in one call, which surely returns data. */
  Encode(in + offset, (int32_t)(total - offset), &out, &outBytes);
  CHECK(outBytes > 0, "the last Encode returned nothing");
  if (outBytes > 0) Append(&stream, out, (size_t)outBytes);

  out = NULL;
  outBytes = -1;
  const int32_t finished = EncodeFinish(&out, &outBytes);
  CHECK(finished > 0 && finished == outBytes && out != NULL, "EncodeFinish gave %d", finished);
  /* The finished bytes stay readable until the next call. */
  if (finished > 0) Append(&stream, out, (size_t)finished);

  int samplesPerFrame = 0;
  const long frames = CountFrames(stream.data, stream.size, &samplesPerFrame);
  CHECK(frames > 0, "the output is not a sequence of whole MP3 frames");
  /* Every input sample plus the codec's delay and padding: at most 2 frames
     more than the input, never fewer. A repeated Encode output would add
     dozens of frames, a lost block remove some. */
  const long minimum = (kFrames + samplesPerFrame - 1) / samplesPerFrame;
  CHECK(frames >= minimum && frames <= minimum + 2, "%ld frames for %d samples", frames, kFrames);

  /* After the finish the conversion is closed: more calls find nothing. */
  Encode(in, 8192, &out, &outBytes);
  CHECK(outBytes == 0, "Encode after finish gave %d", outBytes);
  CHECK(EncodeFinish(&out, &outBytes) == 0 && out == NULL, "a second finish");

  /* A new conversion replaces the old worker; Finalize closes it unfinished. */
  CHECK(Initialize(&pcm, &mp3) == 1, "second Initialize");
  CHECK(Initialize(&pcm, &mp3) == 1, "Initialize over a running conversion");
  Encode(in, 65536, &out, &outBytes);
  Finalize(NULL, NULL);
  CheckNoWorker("after Finalize");
  Finalize(NULL, NULL); /* the second close finds nothing to release */
  CHECK(GetFormat(0, NULL, NULL) == 1, "GetFormat after Finalize");

  void* chosen = &failures;
  void* chooser = &failures;
  CHECK(SelectFormat(&chosen, &chooser) == -1 && chosen == NULL && chooser == NULL, "SelectFormat");

  CHECK(ThreadCount() == threadsAtStart, "a worker thread outlived Finalize");
  /* libgomp (pulled in by libavutil) never frees what its initialiser
     allocates; keep it loaded past the unload so that leak checkers see that
     block as reachable system data rather than a leak of ours. */
  void* gomp = dlopen("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD); /* held until exit */
  (void)gomp;
  CHECK(dlclose(lib) == 0, "dlclose");
  free(tone);
  free(stream.data);
  if (failures) fprintf(stderr, "%d check(s) failed\n", failures);
  else printf("all checks passed: %d profiles, %ld frames\n", count, frames);
  return failures ? 1 : 0;
}
