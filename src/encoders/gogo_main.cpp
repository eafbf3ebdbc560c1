// The GOGO-style MP3 encoder program, on libmp3lame.

#include <lame/lame.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "encoders/gogo_options.h"
#include "encoders/stdio_stream.h"

namespace {

struct LameDeleter {
  void operator()(lame_global_flags* gf) const { lame_close(gf); }
};

}  // namespace

int main(int argc, char** argv) {
  TGogoOptions opt;
  std::string error;
  if (!ParseGogoOptions(argc, argv, &opt, &error)) {
    std::fprintf(stderr, "ZadaVarede: %s\n"
                         "usage: ZadaVarede -b KBPS -m j|m|s -sf SOURCE_HZ -df DEST_HZ -opt [p][l]\n",
                 error.c_str());
    return 2;
  }
  std::unique_ptr<lame_global_flags, LameDeleter> gf(lame_init());
  // lame_init returns nullptr when it cannot allocate its state.
  if (!gf) return 1;
  lame_set_num_channels(gf.get(), 2);
  lame_set_in_samplerate(gf.get(), opt.SourceRate);
  lame_set_out_samplerate(gf.get(), opt.DestRate);
  lame_set_VBR(gf.get(), vbr_off);
  lame_set_brate(gf.get(), opt.Bitrate);
  // Any mode other than 'm' or 's' falls back to joint stereo; the input stays stereo in every
  // mode.
  lame_set_mode(gf.get(), opt.Mode == 'm' ? MONO : opt.Mode == 's' ? STEREO : JOINT_STEREO);
  // Without the psychoacoustic model LAME's fastest setting is the closest match.
  lame_set_quality(gf.get(), opt.PsychoAcoustics ? 5 : 9);
  // The low pass is set only below the output's Nyquist frequency: at 32000 Hz, 16000 is not below
  // 16000, so LAME keeps its own choice.
  if (opt.LowPass16k && 16000 < opt.DestRate / 2) lame_set_lowpassfreq(gf.get(), 16000);
  lame_set_bWriteVbrTag(gf.get(), 0);  // a live stream has no place for a summary frame
  if (lame_init_params(gf.get()) < 0) {
    std::fprintf(stderr, "ZadaVarede: %d kbit/s at %d Hz cannot be encoded\n", opt.Bitrate, opt.DestRate);
    return 2;
  }
  // lame_init_params may replace a rate MP3 does not offer with another one, so the line is
  // rejected rather than encoded at a different rate.
  if (lame_get_brate(gf.get()) != opt.Bitrate) {
    std::fprintf(stderr, "ZadaVarede: %d kbit/s is not a bit rate of MP3 at %d Hz\n", opt.Bitrate, opt.DestRate);
    return 2;
  }

  // One MP3 frame's worth of samples per read.
  constexpr int kFrames = 1152;
  std::vector<short> pcm(kFrames * 2);
  // LAME's worst case for one buffer: 1.25 times the samples plus 7200 bytes.
  std::vector<unsigned char> mp3(kFrames * 5 / 4 + 7200);
  for (;;) {
    const long got = stdio_stream::ReadFull(STDIN_FILENO, pcm.data(), pcm.size() * sizeof(short));
    if (got < 0) {
      std::perror("ZadaVarede: read");
      return 1;
    }
    // 4 bytes per stereo frame; an odd tail of 1 to 3 bytes is dropped.
    const int frames = static_cast<int>(got / 4);
    if (frames > 0) {
      const int n = lame_encode_buffer_interleaved(gf.get(), pcm.data(), frames, mp3.data(), static_cast<int>(mp3.size()));
      if (n < 0) {
        std::fprintf(stderr, "ZadaVarede: encoder error %d\n", n);
        return 1;
      }
      if (!stdio_stream::WriteAll(STDOUT_FILENO, mp3.data(), static_cast<size_t>(n))) return 1;
    }
    // A short read means the input ended; the samples it held were already encoded.
    if (got < static_cast<long>(pcm.size() * sizeof(short))) break;  // end of input
  }
  // Writes out the MP3 frames LAME still holds.
  const int n = lame_encode_flush(gf.get(), mp3.data(), static_cast<int>(mp3.size()));
  if (n > 0 && !stdio_stream::WriteAll(STDOUT_FILENO, mp3.data(), static_cast<size_t>(n))) return 1;
  return 0;
}
