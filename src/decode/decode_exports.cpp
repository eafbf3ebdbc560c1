// The one export of libtavirel_decode.so and the functions of its table.
// Each turns whatever the decoder throws (std::bad_alloc, mostly) into a
// failure result: nothing thrown crosses the C boundary.

#include <cstring>
#include <new>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "decode/audio_decoder.h"
#include "decode/decode_module.h"

struct TDecodeStream {
  std::unique_ptr<TAudioDecoder> Decoder;
};

namespace {

void CopyError(const std::string& why, char* error, size_t size) {
  if (!error || size == 0) return;
  const size_t n = std::min(why.size(), size - 1);
  std::memcpy(error, why.data(), n);
  error[n] = '\0';
}

TDecodeStream* Open(const char* path, char* error, size_t errorSize) {
  try {
    std::string why;
    auto decoder = TAudioDecoder::Open(path ? path : "", &why);
    if (!decoder) {
      CopyError(why, error, errorSize);
      return nullptr;
    }
    return new TDecodeStream{std::move(decoder)};
  } catch (...) {
    CopyError("out of memory", error, errorSize);
    return nullptr;
  }
}

void Close(TDecodeStream* stream) { delete stream; }

int64_t LengthBytes(const TDecodeStream* stream) { return stream->Decoder->LengthBytes(); }

void Tags(const TDecodeStream* stream, TDecodeTagVisitor visit, void* context) {
  try {
    stream->Decoder->VisitTags([&](const std::string& key, const std::string& value) {
      visit(context, key.c_str(), value.c_str());
    });
  } catch (...) {
    // Tags are a courtesy: a file whose tags cannot be copied still plays.
  }
}

void Seek(TDecodeStream* stream, int64_t bytes) {
  try {
    stream->Decoder->Seek(bytes);
  } catch (...) {
  }
}

size_t Read(TDecodeStream* stream, int16_t* dest, size_t frames) {
  try {
    return stream->Decoder->Read(dest, frames);
  } catch (...) {
    return 0;  // reads as the end of the file
  }
}

unsigned CodecVersion() { return avcodec_version(); }
unsigned FormatVersion() { return avformat_version(); }

const TDecodeModuleApi kApi = {
    TAVIREL_DECODE_INTERFACE, Open, Close, LengthBytes, Tags, Seek, Read, CodecVersion, FormatVersion};

}  // namespace

extern "C" __attribute__((visibility("default"))) const TDecodeModuleApi* TavirelDecodeModule(
    uint32_t interface) {
  return interface == TAVIREL_DECODE_INTERFACE ? &kApi : nullptr;
}
