/*
 * Runs TEncoderPipe against real encoder programs and plain system tools (cat, sleep, ls) to check
 * how it starts a child, streams PCM into its standard input, passes its standard output to an
 * output callback and reports how it ended. Each test goes Start, then Feed or WritePcm from the
 * test's own thread, then Stop. Afterwards it reads the pipe's counters (WrittenBytes,
 * DroppedBytes, OutputBytes) and what the Collector gathered. Encoded output is saved to a
 * temporary file and probed for codec, rate, channels, bit rate, duration, tone frequency and
 * level. Other cases cover a missing program, a refused command line, a killed child, a stalled
 * child, write order and leaked descriptors.
 */
#include "audio/engine/encoder_pipe.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "encode/encoder_command.h"
#include "support/audio_probe.h"
#include "support/test_env.h"

namespace {

// Collects everything an encoder writes, as the main window's sink would.
struct Collector {
  // Both callbacks and Size take this lock, so the test can poll the collected length while output
  // is still arriving.
  std::mutex lock;
  QByteArray bytes;
  // Atomic so that tests can read the count without the lock; each test expects exactly one exit
  // report, or none when Start fails.
  std::atomic<int> exits{0};
  TEncoderPipe::ExitInfo exit;

  TEncoderPipe::OutputCallback Output() {
    return [this](const uint8_t* d, size_t n) {
      std::lock_guard g(lock);
      bytes.append(reinterpret_cast<const char*>(d), static_cast<qsizetype>(n));
    };
  }
  TEncoderPipe::ExitCallback Exit() {
    return [this](const TEncoderPipe::ExitInfo& info) {
      std::lock_guard g(lock);
      exit = info;
      ++exits;
    };
  }
  // Used by the polling loops that wait for output, where the byte array may be growing at the
  // same moment.
  size_t Size() {
    std::lock_guard g(lock);
    return static_cast<size_t>(bytes.size());
  }
};

// Start takes std::string arguments, while the command builder produces a QStringList; toStdString
// gives UTF-8.
std::vector<std::string> Std(const QStringList& list) {
  std::vector<std::string> out;
  for (const QString& s : list) out.push_back(s.toStdString());
  return out;
}

// Encoders are looked up in the "encoder" folder under the test's program directory.
std::string EncoderPath(const QString& name) {
  return (testenv::ProgramDir() + "/encoder/" + name).toStdString();
}

// Feeds PCM in 100 ms capture blocks.
void Feed(TPcmSink& sink, const std::vector<int16_t>& pcm) {
  // The 17640-byte step is 100 ms of 44100 Hz, 2-channel, 16-bit PCM (44100 × 2 × 2 × 0.1). The
  // last block takes whatever is left: 40000 bytes go over as 17640, 17640 and 4720.
  const auto* p = reinterpret_cast<const uint8_t*>(pcm.data());
  const size_t n = pcm.size() * 2;
  for (size_t off = 0; off < n; off += 17640) sink.WritePcm(p + off, std::min<size_t>(17640, n - off));
}

// Tests compare this count before and after, so the descriptor used to read the directory itself
// cancels out.
int OpenDescriptors() { return static_cast<int>(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

// With WNOHANG, a child that is still running or not yet waited for gives 0 or its pid; only a pid
// that is no longer our child gives -1 with ECHILD. This shows that the pipe has collected it.
bool Reaped(pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD; }

}  // namespace

// These are the values the probe must report for one encoder setup. When kbpsTolerance is
// negative, the bit rate check is skipped.
struct EncodeCase {
  const char* name;
  TCurrentMode mode;
  TEncoderSettings settings;
  const char* codec;
  int rate;
  int channels;
  int kbps;
  double kbpsTolerance;  // share of kbps; negative: the rate follows the sound (lossless)
  const char* extension;
};

TEST(EncoderPipe, RealEncodersCarryAToneWithTheAnnouncedFormat) {
  TEncoderSettings lame128;
  TEncoderSettings lameMono;
  lameMono.Lame.Bitrate = 48;
  lameMono.Lame.DestSamplingRate = 22050;
  lameMono.Lame.EncodeType = TMP3Mode::mmMono;
  TEncoderSettings gogo;
  gogo.GogoTeaMemory1.BitRate = 112;
  gogo.GogoTeaMemory1.DestSamplingRate = 44100;
  gogo.GogoTeaMemory1.UsePsyAnalize = gogo.GogoTeaMemory1.UseLPF = true;
  TEncoderSettings gogoMono;
  gogoMono.GogoTeaMemory1.BitRate = 32;
  gogoMono.GogoTeaMemory1.DestSamplingRate = 16000;
  gogoMono.GogoTeaMemory1.EncodeType = _MONO;
  TEncoderSettings ogg;
  ogg.OggVorbis.Quality = 0.8;
  TEncoderSettings aac;
  aac.AAC.Bitrate = 128000;
  aac.AAC.EncodeType = TEncodeType::aet_lc;
  TEncoderSettings opus;
  opus.Opus.Bitrate = 64;
  TEncoderSettings flac;
  flac.Flac.Level = 8;

  // Ogg Vorbis announces the middle of -M and -m as its nominal rate.
  const EncodeCase cases[] = {
      {"lame 128", TCurrentMode::cmLame, lame128, "mp3", 44100, 2, 128, 0.0, ".mp3"},
      {"lame 48 mono 22.05", TCurrentMode::cmLame, lameMono, "mp3", 22050, 1, 48, 0.0, ".mp3"},
      {"gogo 112", TCurrentMode::cmMP3, gogo, "mp3", 44100, 2, 112, 0.0, ".mp3"},
      {"gogo 32 mono 16k", TCurrentMode::cmMP3, gogoMono, "mp3", 16000, 1, 32, 0.0, ".mp3"},
      {"ogg q0.8", TCurrentMode::cmOgg, ogg, "vorbis", 44100, 2, 226, 0.01, ".ogg"},
      {"aac lc 128", TCurrentMode::cmAAC, aac, "aac", 44100, 2, 128, 0.1, ".aac"},
      {"opus 64", TCurrentMode::cmOpus, opus, "opus", 48000, 2, 64, 0.1, ".opus"},
      {"flac level 8", TCurrentMode::cmFlac, flac, "flac", 44100, 2, 0, -1, ".oga"},
  };
  QTemporaryDir dir;
  // This 4 s, 1000 Hz tone is reused for every case.
  const auto tone = audioprobe::StereoTone(1000, 4.0);
  for (const EncodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TEncoderCommand cmd = TEncoderCommandBuilder::Build(c.mode, c.settings);
    Collector out;
    TEncoderPipe pipe;
    ASSERT_TRUE(pipe.Start(EncoderPath(cmd.Program), Std(cmd.Arguments), out.Output(), out.Exit()))
        << pipe.ErrorText();
    Feed(pipe, tone);
    // Stop after the whole tone is written, so the exit must be marked Requested and the exit code
    // must be 0.
    pipe.Stop();
    EXPECT_EQ(out.exits, 1);
    EXPECT_EQ(out.exit.ExitCode, 0) << out.exit.ErrorTail;
    EXPECT_TRUE(out.exit.Requested);
    EXPECT_EQ(pipe.DroppedBytes(), 0u);
    // Every sample handed over must be counted as written (two bytes per int16), and none as
    // dropped.
    EXPECT_EQ(pipe.WrittenBytes(), tone.size() * 2);
    EXPECT_EQ(pipe.OutputBytes(), static_cast<uint64_t>(out.bytes.size()));

    // The extension lets the probe recognise the container; FLAC is produced inside Ogg, hence
    // ".oga".
    const QString path = dir.filePath(QString(c.name) + c.extension);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(out.bytes);
    f.close();
    const auto info = audioprobe::Probe(path);
    EXPECT_EQ(info.value("codec_name"), c.codec);
    EXPECT_EQ(info.value("sample_rate").toInt(), c.rate);
    EXPECT_EQ(info.value("channels").toInt(), c.channels);
    if (c.mode == TCurrentMode::cmAAC) {
      EXPECT_EQ(info.value("profile"), "LC");
    }
    if (c.kbpsTolerance >= 0) {
      // Ogg Opus streams carry no nominal rate: the measured one counts.
      bool nominal = false;
      const double stated = info.value("bit_rate").toDouble(&nominal);
      // Without a stated bit rate, the rate is measured from size and duration: 32000 bytes over 4
      // s give 32000 × 8 / 4 / 1000 = 64 kbps.
      const double kbps = nominal ? stated / 1000.0
                                  : out.bytes.size() * 8 / info.value("format.duration").toDouble() / 1000.0;
      // The allowed error is kbps × tolerance plus 0.5. For Ogg at 226 kbps that is 2.76; for the
      // MP3 cases, with a tolerance of 0, it is 0.5.
      EXPECT_NEAR(kbps, c.kbps, c.kbps * c.kbpsTolerance + 0.5);
    }
    EXPECT_NEAR(info.value("format.duration").toDouble(), 4.0, 0.15);
    const auto decoded = audioprobe::DecodeMono(path);
    EXPECT_NEAR(audioprobe::ToneFrequency(decoded), 1000.0, 5.0);
    // A sine of peak 12000 has an RMS of 12000/√2 ≈ 8485; 1500 either way is accepted.
    EXPECT_NEAR(audioprobe::MiddleRms(decoded), 12000 / std::sqrt(2.0), 1500);
    if (c.mode == TCurrentMode::cmFlac) {
      // Lossless: every sample comes back as it went in.
      ASSERT_EQ(decoded.size(), tone.size() / 2);
      size_t differing = 0;
      for (size_t i = 0; i < decoded.size(); ++i) differing += decoded[i] != tone[2 * i];
      EXPECT_EQ(differing, 0u);
    }
  }
}

TEST(EncoderPipe, MissingProgramIsReportedAtStart) {
  Collector out;
  TEncoderPipe pipe;
  // The count is taken before Start, so any pipe end left open after the failed launch would show
  // up at the end.
  const int fds = OpenDescriptors();
  EXPECT_FALSE(pipe.Start("/nonexistent/encoder/lame", {}, out.Output(), out.Exit()));
  EXPECT_NE(pipe.ErrorText().find("/nonexistent/encoder/lame"), std::string::npos);
  EXPECT_FALSE(pipe.Running());
  const int16_t block[8] = {};
  // Writing to and stopping a pipe that never started must do nothing, and must not report an
  // exit.
  pipe.WritePcm(block, sizeof block);
  pipe.Stop();
  EXPECT_EQ(out.exits, 0);
  EXPECT_EQ(OpenDescriptors(), fds);
}

// Each program here rejects its arguments and exits by itself with code 2. The reason must appear
// in ErrorTail, with no output and no Requested flag.
TEST(EncoderPipe, ProgramsThatRefuseTheirCommandLineEndAtOnceAndSayWhy) {
  const struct {
    const char* program;
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {"qaac", {"--adts", "--cbr", "48", "--he", "--raw", "-", "-o", "-"}, "HE-AAC"},
      {"ZadaVarede", {"-b", "24", "-m", "j", "-sf", "44100", "-df", "44100", "-opt"}, "24 kbit/s"},
      {"ZadaVarede", {"-b", "128", "-x", "1"}, "unknown option -x"},
      {"ogg_opus", {"--bitrate", "600", "-"}, "bad value for --bitrate: 600 (6..510)"},
      {"ogg_flac", {"--level", "9", "-"}, "bad value for --level: 9 (0..8)"},
      {"ogg_flac", {"--level", "5"}, "needs --level and -"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    Collector out;
    TEncoderPipe pipe;
    ASSERT_TRUE(pipe.Start(EncoderPath(c.program), c.args, out.Output(), out.Exit()));
    // The pid is kept while the child exists, so that Reaped can check it once the pipe has
    // collected it.
    const pid_t pid = pipe.Pid();
    // The capture thread keeps writing while the program is already gone.
    for (int i = 0; i < 50 && pipe.Running(); ++i) {
      Feed(pipe, audioprobe::StereoTone(440, 0.1));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_FALSE(pipe.Running());
    pipe.Stop();
    EXPECT_EQ(out.exits, 1);
    EXPECT_EQ(out.exit.ExitCode, 2);
    EXPECT_FALSE(out.exit.Requested);
    EXPECT_NE(out.exit.ErrorTail.find(c.says), std::string::npos) << out.exit.ErrorTail;
    // A program that refused its command line must have produced nothing on standard output.
    EXPECT_EQ(out.Size(), 0u);
    EXPECT_TRUE(Reaped(pid));
  }
}

TEST(EncoderPipe, EncoderKilledMidStreamIsReportedAndWritesGoNowhere) {
  Collector out;
  TEncoderPipe pipe;
  TEncoderSettings s;
  const TEncoderCommand cmd = TEncoderCommandBuilder::Build(TCurrentMode::cmLame, s);
  ASSERT_TRUE(pipe.Start(EncoderPath(cmd.Program), Std(cmd.Arguments), out.Output(), out.Exit()));
  const pid_t pid = pipe.Pid();
  const auto block = audioprobe::StereoTone(440, 0.1);
  // Keep feeding until the first encoded bytes arrive, so that the kill lands while the encoder is
  // mid-stream.
  for (int i = 0; i < 100 && out.Size() == 0; ++i) {
    Feed(pipe, block);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_GT(out.Size(), 0u);
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  // This allows up to about 2 s for the pipe to notice that the child died.
  for (int i = 0; i < 200 && pipe.Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(pipe.Running());
  for (int i = 0; i < 20; ++i) Feed(pipe, block);  // must neither block nor raise SIGPIPE
  pipe.Stop();
  EXPECT_EQ(out.exits, 1);
  EXPECT_EQ(out.exit.Signal, SIGKILL);
  EXPECT_FALSE(out.exit.Requested);
  // Blocks written after the child died are counted as dropped rather than written anywhere.
  EXPECT_GT(pipe.DroppedBytes(), 0u);
  EXPECT_TRUE(Reaped(pid));
}

// Blocks go straight into the pipe while nothing is queued and through the
// writer thread once the pipe is full; the child must see every byte once, in
// order, whichever way each block went.
// With an input unit, blocks go over in whole units and the part of a unit
// left at the end still reaches the child when it stops.
TEST(EncoderPipe, DirectAndQueuedWritesKeepTheOrder) {
  // cat echoes its input, so the collected output must equal exactly the bytes sent.
  const std::string cat = testenv::FindProgram("cat").toStdString();
  ASSERT_FALSE(cat.empty());
  // A unit of 0 means blocks go over as they come; 4608 makes the pipe pass only whole 4608-byte
  // units until Stop.
  for (const size_t unit : {size_t{0}, size_t{4608}}) {
    SCOPED_TRACE(unit);
    Collector out;
    TEncoderPipe pipe;
    pipe.SetInputUnit(unit);
    ASSERT_TRUE(pipe.Start(cat, {}, out.Output(), out.Exit()));
    std::vector<uint8_t> sent;
    uint32_t counter = 0;
    for (int burst = 0; burst < 6; ++burst) {
      // 40 blocks of 20 ms at once: far more than the pipe holds.
      for (int b = 0; b < 40; ++b) {
        std::vector<uint8_t> block(3528);
        // Each 4-byte word holds a running counter (882 words per 3528-byte block), so any
        // reordering, loss or repeat breaks the memcmp.
        for (size_t i = 0; i + 4 <= block.size(); i += 4, ++counter) std::memcpy(&block[i], &counter, 4);
        pipe.WritePcm(block.data(), block.size());
        sent.insert(sent.end(), block.begin(), block.end());
      }
      // Time to drain, so that the next burst starts on the direct path again.
      const size_t whole = unit ? sent.size() / unit * unit : sent.size();
      for (int i = 0; i < 200 && out.Size() < whole; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (unit) EXPECT_EQ(out.Size() % unit, 0u) << "burst " << burst;
    }
    // Six bursts make 846720 bytes, which is 183 units plus 3456 bytes; that remainder must reach
    // cat at Stop.
    ASSERT_NE(sent.size() % 4608, 0u);  // a part of a unit is left for Stop
    pipe.Stop();
    EXPECT_EQ(pipe.DroppedBytes(), 0u);
    EXPECT_EQ(pipe.WrittenBytes(), sent.size());
    std::lock_guard g(out.lock);
    ASSERT_EQ(static_cast<size_t>(out.bytes.size()), sent.size());
    EXPECT_EQ(std::memcmp(out.bytes.constData(), sent.data(), sent.size()), 0);
  }
}

// sleep never reads its input, so the pipe fills and stays full until Stop gives up.
TEST(EncoderPipe, StalledEncoderIsEndedByStopWithinItsTimeout) {
  const std::string sleeper = testenv::FindProgram("sleep").toStdString();
  ASSERT_FALSE(sleeper.empty());
  Collector out;
  TEncoderPipe pipe;
  ASSERT_TRUE(pipe.Start(sleeper, {"60"}, out.Output(), out.Exit()));
  const pid_t pid = pipe.Pid();
  // Far more than a pipe holds: the writer thread blocks, the caller never does.
  const auto second = audioprobe::StereoTone(440, 1.0);
  // Five seconds of PCM far exceed the pipe's capacity, yet these calls must return.
  for (int i = 0; i < 5; ++i) Feed(pipe, second);
  EXPECT_TRUE(pipe.Running());
  // After the 300 ms timeout, Stop kills the child with SIGKILL. The exit still counts as
  // Requested.
  pipe.Stop(std::chrono::milliseconds(300));
  EXPECT_EQ(out.exits, 1);
  EXPECT_EQ(out.exit.Signal, SIGKILL);
  EXPECT_TRUE(out.exit.Requested);
  EXPECT_TRUE(Reaped(pid));
}

TEST(EncoderPipe, ChildSeesOnlyItsThreeStandardDescriptorsAndNoneLeak) {
  const std::string ls = testenv::FindProgram("ls").toStdString();
  // A descriptor of ours without close-on-exec: the child must not get it either.
  const int inheritable = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(inheritable, 0);
  // Counted after opening the /dev/null descriptor, so the final comparison only concerns what the
  // pipe itself opened.
  const int fds = OpenDescriptors();
  for (int round = 0; round < 3; ++round) {
    Collector out;
    TEncoderPipe pipe;
    ASSERT_TRUE(pipe.Start(ls, {"/proc/self/fd"}, out.Output(), out.Exit()));
    pipe.Stop();
    // ls itself holds one more descriptor for the directory it lists.
    EXPECT_EQ(QString::fromUtf8(out.bytes).split('\n', Qt::SkipEmptyParts), QStringList({"0", "1", "2", "3"}));
  }
  EXPECT_EQ(OpenDescriptors(), fds);
  ::close(inheritable);
}
