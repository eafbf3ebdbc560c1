// The FLAC encoder program: libFLAC's own Ogg FLAC encoder, lossless 16-bit
// stereo at 44.1 kHz. Without a seekable output the stream info keeps an
// unknown length, as a live stream has.

#include <FLAC/stream_encoder.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "encoders/ogg_options.h"
#include "encoders/stdio_stream.h"

namespace {

constexpr unsigned kRate = 44100;
// 4410 frames of 4 bytes make each read 17640 bytes.
constexpr int kFramesPerRead = 4410;  // 100 ms

struct EncoderDeleter {
  void operator()(FLAC__StreamEncoder* e) const { FLAC__stream_encoder_delete(e); }
};

// Returning the fatal status makes libFLAC stop, so a failed write to stdout ends the run through
// the process or finish check.
FLAC__StreamEncoderWriteStatus WriteOut(const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                        uint32_t, uint32_t, void*) {
  return stdio_stream::WriteAll(STDOUT_FILENO, buffer, bytes) ? FLAC__STREAM_ENCODER_WRITE_STATUS_OK
                                                              : FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
  TOggOptions opt;
  std::string error;
  // The value after --level must lie in 0 to 8, libFLAC's compression levels.
  if (!ParseOggOptions(argc, argv, "--level", 0, 8, &opt, &error)) {
    std::fprintf(stderr, "ogg_flac: %s\nusage: ogg_flac --level N -\n", error.c_str());
    return 2;
  }
  if (opt.Version) {
    std::printf("ogg_flac (%s)\n", FLAC__VENDOR_STRING);
    return 0;
  }
  std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> enc(FLAC__stream_encoder_new());
  if (!enc) return 1;
  FLAC__StreamEncoder* e = enc.get();
  // Each run is a logical stream of its own; a relay that chains two runs
  // needs distinct serial numbers.
  const bool set = FLAC__stream_encoder_set_ogg_serial_number(e, static_cast<long>(std::time(nullptr) ^ getpid())) &&
                   FLAC__stream_encoder_set_channels(e, 2) && FLAC__stream_encoder_set_bits_per_sample(e, 16) &&
                   FLAC__stream_encoder_set_sample_rate(e, kRate) &&
                   FLAC__stream_encoder_set_compression_level(e, static_cast<uint32_t>(opt.Value)) &&
                   FLAC__stream_encoder_set_streamable_subset(e, true);
  // Without read, seek or tell callbacks the encoder cannot go back to fill in the stream info.
  if (!set || FLAC__stream_encoder_init_ogg_stream(e, nullptr, WriteOut, nullptr, nullptr, nullptr, nullptr) !=
                  FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    std::fprintf(stderr, "ogg_flac: cannot start the encoder: %s\n",
                 FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(e)]);
    return 1;
  }
  std::vector<int16_t> pcm(static_cast<size_t>(kFramesPerRead) * 2);
  std::vector<FLAC__int32> wide(pcm.size());
  for (;;) {
    const long got = stdio_stream::ReadFull(STDIN_FILENO, pcm.data(), pcm.size() * sizeof(int16_t));
    if (got < 0) {
      std::perror("ogg_flac: read");
      return 1;
    }
    const uint32_t frames = static_cast<uint32_t>(got / 4);
    // libFLAC takes 32-bit samples, so each 16-bit sample is widened; only whole frames are
    // copied.
    for (size_t i = 0; i < frames * 2u; ++i) wide[i] = pcm[i];
    // The count is in frames, one sample per channel each.
    if (frames > 0 && !FLAC__stream_encoder_process_interleaved(e, wide.data(), frames)) {
      std::fprintf(stderr, "ogg_flac: %s\n", FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(e)]);
      return 1;
    }
    // A short read means the input ended.
    if (got < static_cast<long>(pcm.size() * sizeof(int16_t))) break;
  }
  // finish encodes what is still buffered and reports whether the stream was completed.
  return FLAC__stream_encoder_finish(e) ? 0 : 1;
}
