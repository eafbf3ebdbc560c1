/*
 * Wraps one decoder-library stream. Open loads the library's table, opens the file, records its
 * length and collects its tags. Reads happen on the reader thread, which also applies seeks that
 * other threads post through an atomic slot.
 */
#include "audio/engine/file_stream.h"

#include <algorithm>

#include "audio/engine/decode_library.h"

// One open stream of the decoder library, closed through the same table.
struct TFileStream::TDecoder {
  const TDecodeModuleApi* api = nullptr;
  TDecodeStream* stream = nullptr;

  TDecoder(const TDecodeModuleApi* a, TDecodeStream* s) : api(a), stream(s) {}
  ~TDecoder() { api->Close(stream); }
  TDecoder(const TDecoder&) = delete;
  TDecoder& operator=(const TDecoder&) = delete;
};

std::unique_ptr<TFileStream> TFileStream::Open(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = path + ": " + why;
    return nullptr;
  };
  std::string why;
  const TDecodeModuleApi* api = TDecodeLibrary::Api(&why);
  if (!api) return fail(why);
  char text[256] = {};
  TDecodeStream* opened = api->Open(path.c_str(), text, sizeof text);
  // text starts zeroed, so the library's message is used only when it wrote one.
  if (!opened) return fail(text[0] ? text : "cannot open");
  auto decoder = std::make_unique<TDecoder>(api, opened);
  auto stream = std::unique_ptr<TFileStream>(new TFileStream(std::move(decoder)));
  stream->FLength = api->LengthBytes(opened);
  api->Tags(
      opened,
      [](void* context, const char* key, const char* value) {
        // The container's value wins when both carry one: it comes first.
        static_cast<std::map<std::string, std::string>*>(context)->emplace(key, value);
      },
      &stream->FTags);
  return stream;
}

TFileStream::TFileStream(std::unique_ptr<TDecoder> decoder) : FDecoder(std::move(decoder)) {}
TFileStream::~TFileStream() = default;

// Clamped at zero and rounded down to whole 4-byte frames: 4,103 becomes 4,100, and −8 becomes 0.
void TFileStream::SetPosition(int64_t bytes) { FSeekTo.store(std::max<int64_t>(0, bytes) / 4 * 4); }

void TFileStream::ApplySeek(int64_t bytes) {
  FDecoder->api->Seek(FDecoder->stream, bytes);
  FPosition.store(bytes);
  FEnded.store(false);
}

size_t TFileStream::ReadFrames(int16_t* dst, size_t frames) {
  // exchange takes the request and leaves −1, so each seek is applied exactly once.
  const int64_t seek = FSeekTo.exchange(-1);
  if (seek >= 0) ApplySeek(seek);
  const size_t done = frames ? FDecoder->api->Read(FDecoder->stream, dst, frames) : 0;
  // A short read marks the end; the next seek clears it.
  if (done < frames) FEnded.store(true);
  // 4 bytes per decoded frame: 4,410 frames add 17,640.
  FPosition.fetch_add(static_cast<int64_t>(done) * 4);
  return done;
}
