#pragma once
// The call contract of liborrin.so, the loopback-capture library: twelve
// C entry points, 32-bit signed integers, names as UTF-16 in 1,024-byte
// buffers. The program binds them by name at run time (TOrrinControl).

#include <cstdint>

inline constexpr int kOrrinNameChars = 512;  // 1,024 bytes of UTF-16

extern "C" {
// 1 when the sound server answers.
int32_t Ready();
// Output devices (sound server sinks).
int32_t RenderCount();
// The device's ID (sink name) and shown name, zero-terminated; `reserved` gets 0.
int32_t RenderName(int32_t index, char16_t* id, char16_t* name, int32_t* reserved);
// 1 when the device exists.
int32_t SelectRender(int32_t index);
// Index of the selected device, -1 when none.
int32_t CurrentRender();
// Prepares capture of the selected device's monitor; > 0 on success: the
// capture period in 100 ns units.
int32_t Init();
int32_t Finalize();
// A WAVEFORMATEX of 18 bytes: 16-bit PCM at the device's rate and channels.
int32_t RenderWaveFormat(void* format);
int32_t Start();
// Copies up to *bytes captured bytes (whole frames) into `buffer` and sets
// *bytes to the count; non-zero when more is waiting.
int32_t GetBuffer(void* buffer, int32_t* bytes);
int32_t Stop();
int32_t End();
}

// Name and pointer type of every entry point, for binding at run time.
#define TV_ORRIN_EXPORTS(X)                                           \
  X(Ready, int32_t (*)())                                             \
  X(RenderCount, int32_t (*)())                                       \
  X(RenderName, int32_t (*)(int32_t, char16_t*, char16_t*, int32_t*)) \
  X(SelectRender, int32_t (*)(int32_t))                               \
  X(CurrentRender, int32_t (*)())                                     \
  X(Init, int32_t (*)())                                              \
  X(Finalize, int32_t (*)())                                          \
  X(RenderWaveFormat, int32_t (*)(void*))                             \
  X(Start, int32_t (*)())                                             \
  X(GetBuffer, int32_t (*)(void*, int32_t*))                          \
  X(Stop, int32_t (*)())                                              \
  X(End, int32_t (*)())
