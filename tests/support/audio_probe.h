#pragma once
// Listener-side checks on encoded audio, done by the real decoders:
// ffprobe for what a stream announces, ffmpeg for what it sounds like.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <cstdint>
#include <vector>

namespace audioprobe {

// The first audio stream's ffprobe fields (codec_name, profile, sample_rate,
// channels, bit_rate) plus the container's duration as "format.duration".
// Empty when ffprobe could not read the file.
QMap<QString, QString> Probe(const QString& path);

// The file decoded to mono 16-bit PCM at `rate` Hz (channels averaged).
std::vector<int16_t> DecodeMono(const QString& path, int rate = 44100);

// The frequency of the dominant tone in Hz, from zero crossings of the
// middle part (the edges carry encoder delay and fades). 0 for silence.
double ToneFrequency(const std::vector<int16_t>& samples, int rate = 44100);

// Root mean square level of the middle part, in sample units.
double MiddleRms(const std::vector<int16_t>& samples);

// Interleaved stereo 16-bit PCM of a sine tone (same on both channels).
std::vector<int16_t> StereoTone(double hz, double seconds, double amplitude = 12000, int rate = 44100);

// `pcm` (interleaved stereo 16-bit, 44.1 kHz) as MP3 made by the lame
// program at `kbps`; empty when lame is missing or failed.
QByteArray LameMp3(const std::vector<int16_t>& pcm, int kbps = 128);

}  // namespace audioprobe
