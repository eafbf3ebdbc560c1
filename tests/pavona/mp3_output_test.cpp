// What libpavona produces is real MP3 of the chosen profile: a decoder reads
// back the tone that went in, at its frequency and level, and the stream is
// as long as the one the lame program makes from the same input.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>
#include <vector>

#include "pavona/pavona.h"
#include "support/test_env.h"

namespace {

// Binds libpavona.so from the program folder; every pointer stays null if dlopen or a dlsym fails,
// and Bound requires all six.
struct Library {
  void* handle = nullptr;
  TPavonaScanFormat ScanFormat = nullptr;
  TPavonaGetFormat GetFormat = nullptr;
  TPavonaInitialize Initialize = nullptr;
  TPavonaEncode Encode = nullptr;
  TPavonaEncodeFinish EncodeFinish = nullptr;
  TPavonaFinalize Finalize = nullptr;

  Library() {
    const QByteArray path = (testenv::ProgramDir() + "/libpavona.so").toLocal8Bit();
    handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return;
    ScanFormat = reinterpret_cast<TPavonaScanFormat>(dlsym(handle, "ScanFormat"));
    GetFormat = reinterpret_cast<TPavonaGetFormat>(dlsym(handle, "GetFormat"));
    Initialize = reinterpret_cast<TPavonaInitialize>(dlsym(handle, "Initialize"));
    Encode = reinterpret_cast<TPavonaEncode>(dlsym(handle, "Encode"));
    EncodeFinish = reinterpret_cast<TPavonaEncodeFinish>(dlsym(handle, "EncodeFinish"));
    Finalize = reinterpret_cast<TPavonaFinalize>(dlsym(handle, "Finalize"));
  }
  ~Library() {
    // Finalize closes any open conversion before the library is unmapped.
    if (Finalize) Finalize(nullptr, nullptr);
    if (handle) dlclose(handle);
  }
  bool Bound() const { return ScanFormat && GetFormat && Initialize && Encode && EncodeFinish && Finalize; }

  // The profile record with that name, or none.
  bool FindProfile(const QString& name, MPEGLAYER3WAVEFORMAT* out) {
    const int32_t count = ScanFormat();
    for (int32_t i = 0; i < count; ++i) {
      // The name buffer holds 129 UTF-16 units and is zeroed, so fromUtf16 always meets a
      // terminator; the record is 32 bytes.
      uint16_t buffer[129] = {};
      uint8_t record[32];
      GetFormat(i, buffer, record);
      if (QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer)) == name) {
        // Only sizeof(MPEGLAYER3WAVEFORMAT) bytes of the 32-byte record are copied out.
        std::memcpy(out, record, sizeof *out);
        return true;
      }
    }
    return false;
  }
};

// 44.1 kHz stereo 16-bit: a sine of `hz` at `amplitude` in both channels.
QByteArray Tone(double seconds, double hz, double amplitude) {
  // For 4 s this gives 176400 frames, at 4 bytes each (two 16-bit channels).
  const int frames = static_cast<int>(seconds * 44100);
  QByteArray pcm(frames * 4, Qt::Uninitialized);
  auto* s = reinterpret_cast<int16_t*>(pcm.data());
  for (int i = 0; i < frames; ++i) {
    const auto v = static_cast<int16_t>(std::lrint(amplitude * std::sin(2 * M_PI * hz * i / 44100.0)));
    s[2 * i] = v;
    s[2 * i + 1] = v;
  }
  return pcm;
}

// Feeds the PCM in capture-sized blocks (100 ms) and collects every output.
QByteArray EncodeWithLibrary(Library& lib, const MPEGLAYER3WAVEFORMAT& profile, const QByteArray& pcm) {
  WAVEFORMATEX source{};
  source.wFormatTag = WAVE_FORMAT_PCM;
  source.nChannels = 2;
  source.nSamplesPerSec = 44100;
  source.wBitsPerSample = 16;
  source.nBlockAlign = 4;
  // 44100 frames × 4 bytes = 176400 bytes per second.
  source.nAvgBytesPerSec = 176400;
  // Only 1 means success; any other result returns an empty stream, which the test asserts
  // against.
  if (lib.Initialize(&source, &profile) != 1) return {};
  QByteArray mp3;
  // 17640 bytes = 4410 frames × 4 = 100 ms; the 4 s tone of 705600 bytes splits into exactly 40
  // blocks.
  constexpr int kBlock = 17640;
  for (int offset = 0; offset < pcm.size(); offset += kBlock) {
    void* out = nullptr;
    int32_t bytes = 0;
    lib.Encode(pcm.constData() + offset, std::min<int>(kBlock, pcm.size() - offset), &out, &bytes);
    // The output buffer is copied at once, before the next library call.
    if (bytes > 0) mp3.append(static_cast<const char*>(out), bytes);
  }
  void* out = nullptr;
  int32_t bytes = 0;
  lib.EncodeFinish(&out, &bytes);
  if (bytes > 0) mp3.append(static_cast<const char*>(out), bytes);
  return mp3;
}

QByteArray RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(testenv::FindProgram(program), args);
  // A timeout, crash or nonzero exit is recorded without aborting the test, and the caller
  // receives an empty result.
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString() << " failed: " << p.readAllStandardError().toStdString();
    if (p.state() != QProcess::NotRunning) {
      p.kill();
      p.waitForFinished();
    }
    return {};
  }
  return p.readAllStandardOutput();
}

// "key=value" lines of ffprobe's stream section.
QString Probe(const QString& file, const QString& key) {
  // nw=1:nk=1 drops section wrappers and key names, so the output is the bare value.
  const QByteArray out = RunTool("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries",
                                         "stream=" + key, "-of", "default=nw=1:nk=1", file});
  return QString::fromUtf8(out).trimmed();
}

std::vector<int16_t> DecodeMono(const QString& file) {
  const QByteArray raw = RunTool("ffmpeg", {"-v", "error", "-i", file, "-f", "s16le", "-ac", "1", "-"});
  // -ac 1 downmixes to mono; an odd trailing byte is dropped by the integer division.
  std::vector<int16_t> s(static_cast<size_t>(raw.size()) / 2);
  std::memcpy(s.data(), raw.constData(), s.size() * 2);
  return s;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // A failed assertion here returns only from WriteFile; the calling test keeps running.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// The name must equal a profile name from GetFormat; rate, channels and kbps are what ffprobe must
// report, with bit_rate in bit/s (kbps × 1000).
struct Profile {
  const char* name;
  int rate;
  int channels;
  int kbps;
};

class Mp3Output : public ::testing::TestWithParam<Profile> {};

TEST_P(Mp3Output, DecodesBackToTheToneAtTheProfileSettings) {
  const Profile p = GetParam();
  for (const char* tool : {"ffprobe", "ffmpeg", "lame"})
    if (testenv::FindProgram(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  Library lib;
  ASSERT_TRUE(lib.Bound()) << dlerror();
  MPEGLAYER3WAVEFORMAT profile{};
  ASSERT_TRUE(lib.FindProfile(p.name, &profile)) << p.name;

  constexpr double kHz = 440.0, kAmplitude = 16384.0, kSeconds = 4.0;
  const QByteArray pcm = Tone(kSeconds, kHz, kAmplitude);
  const QByteArray mp3 = EncodeWithLibrary(lib, profile, pcm);
  ASSERT_FALSE(mp3.isEmpty());

  QTemporaryDir dir;
  const QString ours = dir.filePath("ours.mp3"), input = dir.filePath("in.raw"), theirs = dir.filePath("lame.mp3");
  WriteFile(ours, mp3);
  EXPECT_EQ(Probe(ours, "codec_name"), "mp3");
  EXPECT_EQ(Probe(ours, "sample_rate").toInt(), p.rate);
  EXPECT_EQ(Probe(ours, "channels").toInt(), p.channels);
  EXPECT_EQ(Probe(ours, "bit_rate").toInt(), p.kbps * 1000);

  // The tone comes back: frequency from zero crossings, level from the RMS,
  // both over the steady middle of the signal.
  const std::vector<int16_t> decoded = DecodeMono(ours);
  // A quarter second is skipped at each end (11025 samples at 44.1 kHz), leaving out encoder delay
  // and edges; the assertion demands more than a second in total.
  const size_t skip = static_cast<size_t>(p.rate) / 4;
  ASSERT_GT(decoded.size(), 4 * skip);
  int crossings = 0;
  double sumSquares = 0;
  for (size_t i = skip; i + skip < decoded.size(); ++i) {
    // Each sign change counts once, and a sine crosses zero twice per cycle, so 440 Hz gives about
    // 880 crossings per second.
    if ((decoded[i - 1] < 0) != (decoded[i] < 0)) ++crossings;
    sumSquares += static_cast<double>(decoded[i]) * decoded[i];
  }
  // Span is the measured stretch in seconds, for example about 3.5 s of a 4 s tone at 44.1 kHz.
  const double span = static_cast<double>(decoded.size() - 2 * skip) / p.rate;
  EXPECT_NEAR(crossings / 2.0 / span, kHz, 2.0);
  const double rms = std::sqrt(sumSquares / static_cast<double>(decoded.size() - 2 * skip));
  // A sine of amplitude 16384 has an RMS of 16384/√2 ≈ 11585, so the decoded level must be within
  // 0.5 dB of the input.
  EXPECT_NEAR(20 * std::log10(rms / (kAmplitude / std::sqrt(2.0))), 0.0, 0.5);

  // The lame program on the same input and settings (no tag frame, so both
  // streams carry the same delay and padding): same length within one frame.
  WriteFile(input, pcm);
  // -r with -s, --bitwidth, --signed and --little-endian describe the raw PCM; -t omits the tag
  // frame, and --cbr, -b and --resample match the profile.
  QStringList args = {"--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian",
                      "-t", "--cbr", "-b", QString::number(p.kbps), "--resample", QString::number(p.rate / 1000.0)};
  // Mono profiles downmix with -a and encode mono; stereo ones use joint stereo.
  args += p.channels == 1 ? QStringList{"-a", "-m", "m"} : QStringList{"-m", "j"};
  args += {input, theirs};
  RunTool("lame", args);
  const std::vector<int16_t> reference = DecodeMono(theirs);
  // A Layer III frame holds 1152 samples at 32 kHz and above and 576 below, so the lengths may
  // differ by one frame.
  const int frameSamples = p.rate >= 32000 ? 1152 : 576;
  EXPECT_LE(std::abs(static_cast<long>(decoded.size()) - static_cast<long>(reference.size())), frameSamples)
      << "ours " << decoded.size() << " samples, lame " << reference.size();
  // Only the 44.1 kHz stereo profile needs no resampling, so only there are the streams compared
  // byte for byte.
  if (p.rate == 44100 && p.channels == 2) {
    // Same encoder, same settings, no resampling: block seams in our path
    // must not change a single byte.
    QFile f(theirs);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == mp3) << "differs from the lame program's stream";
  }
}

INSTANTIATE_TEST_SUITE_P(Profiles, Mp3Output,
                         ::testing::Values(Profile{"128 kBit/s, 44,100 Hz, Stereo", 44100, 2, 128},
                                           Profile{"192 kBit/s, 48,000 Hz, Stereo", 48000, 2, 192},
                                           Profile{"56 kBit/s, 22,050 Hz, Mono", 22050, 1, 56},
                                           Profile{"16 kBit/s, 8,000 Hz, Mono", 8000, 1, 16}),
                         [](const auto& info) {
                           // Produces test names such as 44100Hz_128k_stereo.
                           return std::to_string(info.param.rate) + "Hz_" + std::to_string(info.param.kbps) +
                                  "k_" + (info.param.channels == 2 ? "stereo" : "mono");
                         });

}  // namespace
