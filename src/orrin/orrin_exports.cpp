// The twelve entry points of liborrin.so. Nothing may unwind into the caller:
// every call turns an exception into a failure result.
#include <algorithm>

#include "orrin/orrin.h"
#include "orrin/orrin_capture.h"

#define TV_EXPORT  // exports are chosen by exports.map

namespace {
// Created on the first call, so every entry point shares one capture object.
TOrrinCapture& Capture() {
  static TOrrinCapture capture;  // torn down when the library is unloaded
  return capture;
}

template <typename F>
int32_t Guard(F f) {
  try {
    // Catching everything keeps C++ exceptions from crossing the C boundary, and 0 is each entry
    // point's failure result.
    return f();
  } catch (...) {
    return 0;
  }
}

void CopyName(const std::string& utf8, char16_t* out) {
  std::u16string text;
  // UTF-8 to UTF-16 by hand: the library carries no Qt.
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = utf8[i];
    uint32_t cp = c;
    // The number of continuation bytes follows from the lead byte: 0xC0 and up gives one, 0xE0 and
    // up two, 0xF0 and up three. The mask then keeps the lead's payload bits: 0x1F, 0x0F or 0x07.
    int more = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc0 ? 1 : 0;
    if (more) cp = c & (0x3f >> more);
    ++i;
    for (; more > 0 && i < utf8.size(); --more, ++i) cp = cp << 6 | (uint8_t(utf8[i]) & 0x3f);
    // Code points above 0xFFFF become a surrogate pair; for example, U+1F600 gives 0xD83D 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      text += char16_t(0xd800 + (cp >> 10));
      text += char16_t(0xdc00 + (cp & 0x3ff));
    } else {
      text += char16_t(cp);
    }
  }
  // At most 511 units plus the terminator fit the 1,024-byte buffer.
  const size_t n = std::min(text.size(), size_t(kOrrinNameChars - 1));
  std::copy_n(text.begin(), n, out);
  out[n] = 0;
}
}  // namespace

extern "C" {
TV_EXPORT int32_t Ready() {
  return Guard([] { return Capture().Connect() ? 1 : 0; });
}
TV_EXPORT int32_t RenderCount() {
  return Guard([] { return Capture().RenderCount(); });
}
TV_EXPORT int32_t RenderName(int32_t index, char16_t* id, char16_t* name, int32_t* reserved) {
  return Guard([&] {
    // Each non-null output is written; an unknown index gives empty names and 0.
    if (reserved) *reserved = 0;
    TOrrinCapture::TDevice d;
    const bool found = Capture().Device(index, &d);
    if (id) CopyName(found ? d.name : std::string(), id);
    if (name) CopyName(found ? d.description : std::string(), name);
    return found ? 1 : 0;
  });
}
TV_EXPORT int32_t SelectRender(int32_t index) {
  return Guard([&] { return Capture().SelectRender(index); });
}
TV_EXPORT int32_t CurrentRender() { return Capture().CurrentRender(); }
TV_EXPORT int32_t Init() {
  return Guard([] { return Capture().Init(); });
}
TV_EXPORT int32_t Finalize() {
  // The comma operator makes these void calls report 1.
  return Guard([] { return Capture().Finalize(), 1; });
}
TV_EXPORT int32_t RenderWaveFormat(void* format) {
  return Guard([&] { return format ? (Capture().WaveFormat(static_cast<uint8_t*>(format)), 1) : 0; });
}
TV_EXPORT int32_t Start() {
  return Guard([] { return Capture().Start(), 1; });
}
TV_EXPORT int32_t GetBuffer(void* buffer, int32_t* bytes) {
  return Guard([&] { return Capture().GetBuffer(static_cast<uint8_t*>(buffer), bytes); });
}
TV_EXPORT int32_t Stop() {
  return Guard([] { return Capture().Stop(), 1; });
}
TV_EXPORT int32_t End() {
  return Guard([] { return Capture().End(), 1; });
}
}
