/*
 * Wraps external tools for the audio tests. Probe and DecodeMono run ffprobe and ffmpeg on a file
 * and parse their output. ToneFrequency and MiddleRms measure only the middle half of the decoded
 * samples. StereoTone and LameMp3 together make an MP3 from a generated sine. Each tool is found
 * through testenv::FindProgram and run with a timeout.
 */
#include "support/audio_probe.h"

#include <QProcess>
#include <cmath>
#include <cstring>

#include "support/test_env.h"

namespace audioprobe {

QMap<QString, QString> Probe(const QString& path) {
  QMap<QString, QString> fields;
  QProcess p;
  p.start(testenv::FindProgram("ffprobe"),
          {"-v", "error", "-select_streams", "a:0", "-show_entries",
           "stream=codec_name,profile,sample_rate,channels,bit_rate:format=duration", "-of", "default=nw=1", path});
  if (!p.waitForFinished(60000) || p.exitCode() != 0) return fields;
  const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  bool seenDuration = false;
  for (const QString& line : lines) {
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0) continue;
    QString key = line.left(eq);
    // ffprobe prints the stream's duration-less fields first, then the format's.
    if (key == "duration" && !seenDuration) {
      key = "format.duration";
      seenDuration = true;
    }
    // Only the first value of a key is kept, so a later line with the same key cannot replace it.
    if (!fields.contains(key)) fields.insert(key, line.mid(eq + 1).trimmed());
  }
  return fields;
}

std::vector<int16_t> DecodeMono(const QString& path, int rate) {
  QProcess p;
  p.start(testenv::FindProgram("ffmpeg"),
          {"-v", "error", "-i", path, "-ac", "1", "-ar", QString::number(rate), "-f", "s16le", "-"});
  if (!p.waitForFinished(120000)) return {};
  const QByteArray raw = p.readAllStandardOutput();
  // Two bytes per sample; an odd trailing byte is dropped.
  std::vector<int16_t> out(static_cast<size_t>(raw.size()) / 2);
  std::memcpy(out.data(), raw.constData(), out.size() * 2);
  return out;
}

double ToneFrequency(const std::vector<int16_t>& s, int rate) {
  // Fewer samples than half a second, for example 22050 at 44100 Hz, give 0.
  if (s.size() < static_cast<size_t>(rate) / 2) return 0;
  const size_t from = s.size() / 4, to = s.size() * 3 / 4;
  size_t crossings = 0;
  for (size_t i = from + 1; i < to; ++i)
    if ((s[i - 1] < 0) != (s[i] < 0)) ++crossings;
  // There are two sign changes per cycle. For a 1000 Hz tone lasting one second, the middle half
  // has 22049 intervals and about 1000 crossings, so 1000 / 2 × 44100 / 22049 ≈ 1000.
  return crossings / 2.0 * rate / static_cast<double>(to - from - 1);
}

double MiddleRms(const std::vector<int16_t>& s) {
  // With a single sample the middle span from 0 to 0 would be empty and the mean would divide by
  // zero; the guard gives 0 instead.
  if (s.size() < 4) return 0;
  const size_t from = s.size() / 4, to = s.size() * 3 / 4;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

std::vector<int16_t> StereoTone(double hz, double seconds, double amplitude, int rate) {
  const size_t frames = static_cast<size_t>(seconds * rate);
  std::vector<int16_t> pcm(frames * 2);
  for (size_t i = 0; i < frames; ++i)
    pcm[2 * i] = pcm[2 * i + 1] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
  return pcm;
}

QByteArray LameMp3(const std::vector<int16_t>& pcm, int kbps) {
  const QString lamePath = testenv::FindProgram("lame");
  if (lamePath.isEmpty()) return {};
  QProcess lame;
  lame.start(lamePath, {"-r", "-s", "44.1", "--bitwidth", "16", "-b", QString::number(kbps), "--quiet", "-", "-"});
  if (!lame.waitForStarted()) return {};
  lame.write(reinterpret_cast<const char*>(pcm.data()), static_cast<qint64>(pcm.size() * 2));
  // Closing stdin tells lame the input has ended, so it can finish and exit.
  lame.closeWriteChannel();
  if (!lame.waitForFinished(30000) || lame.exitCode() != 0) return {};
  return lame.readAllStandardOutput();
}

}  // namespace audioprobe
