// The Opus encoder program: libopusenc (libopus in Ogg pages). The 44.1 kHz
// input is resampled by the library to Opus's 48 kHz. Pages leave at least
// every 200 ms so that a listener's buffer fills at once.

#include <opus/opusenc.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "encoders/ogg_options.h"
#include "encoders/stdio_stream.h"

namespace {

constexpr int kRate = 44100;
constexpr int kFramesPerRead = 4410;  // 100 ms

struct CommentsDeleter {
  void operator()(OggOpusComments* c) const { ope_comments_destroy(c); }
};
struct EncoderDeleter {
  void operator()(OggOpusEnc* e) const { ope_encoder_destroy(e); }
};

// libopusenc's page-write callback; the user pointer is main's writeFailed flag. Once a write
// fails the flag stays set, so every later page is refused with 1, and main stops after its next
// encoder call.
int WritePage(void* user, const unsigned char* data, opus_int32 len) {
  auto* failed = static_cast<bool*>(user);
  if (!stdio_stream::WriteAll(STDOUT_FILENO, data, static_cast<size_t>(len))) *failed = true;
  return *failed ? 1 : 0;
}
// Nothing to close here: stdout ends with the process.
int ClosePages(void*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  TOggOptions opt;
  std::string error;
  if (!ParseOggOptions(argc, argv, "--bitrate", 6, 510, &opt, &error)) {
    std::fprintf(stderr, "ogg_opus: %s\nusage: ogg_opus --bitrate KBPS -\n", error.c_str());
    return 2;
  }
  if (opt.Version) {
    std::printf("ogg_opus (%s, %s)\n", opus_get_version_string(), ope_get_version_string());
    return 0;
  }
  std::unique_ptr<OggOpusComments, CommentsDeleter> comments(ope_comments_create());
  if (!comments) return 1;
  ope_comments_add(comments.get(), "ENCODER", "Tavirel");
  bool writeFailed = false;
  OpusEncCallbacks callbacks{WritePage, ClosePages};
  int err = OPE_OK;
  std::unique_ptr<OggOpusEnc, EncoderDeleter> enc(
      ope_encoder_create_callbacks(&callbacks, &writeFailed, comments.get(), kRate, 2, 0, &err));
  if (!enc) {
    std::fprintf(stderr, "ogg_opus: cannot create the encoder: %s\n", ope_strerror(err));
    return 1;
  }
  // The bitrate is given in bit/s, so 128 kbit/s becomes 128000. The muxing delay is counted in 48
  // kHz samples: 9600 / 48000 = 200 ms between pages.
  if (ope_encoder_ctl(enc.get(), OPUS_SET_BITRATE(opt.Value * 1000)) != OPE_OK ||
      ope_encoder_ctl(enc.get(), OPUS_SET_APPLICATION(OPUS_APPLICATION_AUDIO)) != OPE_OK ||
      ope_encoder_ctl(enc.get(), OPE_SET_MUXING_DELAY(9600)) != OPE_OK) {
    std::fprintf(stderr, "ogg_opus: the encoder refused %d kbit/s\n", opt.Value);
    return 2;
  }
  std::vector<opus_int16> pcm(static_cast<size_t>(kFramesPerRead) * 2);
  for (;;) {
    // Each read asks for 4410 stereo frames of two 16-bit samples: 4410 × 2 × 2 = 17640 bytes.
    const long got = stdio_stream::ReadFull(STDIN_FILENO, pcm.data(), pcm.size() * sizeof(opus_int16));
    if (got < 0) {
      std::perror("ogg_opus: read");
      return 1;
    }
    // A stereo frame is 4 bytes, so a trailing 1 to 3 bytes at the end of input are dropped.
    const int frames = static_cast<int>(got / 4);
    if (frames > 0 && ope_encoder_write(enc.get(), pcm.data(), frames) != OPE_OK) return 1;
    if (writeFailed) return 1;
    // A short count means ReadFull reached end of input, so the loop ends after encoding what
    // arrived. A full buffer just before the end costs one more pass that reads 0.
    if (got < static_cast<long>(pcm.size() * sizeof(opus_int16))) break;
  }
  // Drain encodes the buffered audio and emits the last pages; a write failing during the drain
  // also fails the program.
  if (ope_encoder_drain(enc.get()) != OPE_OK || writeFailed) return 1;
  return 0;
}
