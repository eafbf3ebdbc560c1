#include "app/encoded_parts.h"

#include <array>
#include <cstdint>

#include "encode/save_write.h"

namespace {

// The largest frame either format allows: an ADTS frame's 13-bit length
// (an MP3 frame is at most 2881 bytes). Bytes held for a frame stay below it.
constexpr qsizetype kMaxFrame = 8191;

uint64_t Granule(const QByteArray& page) {
  uint64_t g = 0;
  for (int i = 7; i >= 0; --i) g = (g << 8) | static_cast<uint8_t>(page[6 + i]);
  return g;
}

// MPEG audio layer III frame header: its length in bytes and its sound, or 0.
qsizetype Mp3Frame(const uint8_t* h, double* seconds) {
  if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0) return 0;
  const int version = (h[1] >> 3) & 3;  // 3: MPEG 1, 2: MPEG 2, 0: MPEG 2.5
  const int layer = (h[1] >> 1) & 3;    // 1: layer III
  const int bitrateIndex = h[2] >> 4;
  const int rateIndex = (h[2] >> 2) & 3;
  if (version == 1 || layer != 1 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3) return 0;
  static constexpr std::array<int, 15> kV1 = {0,   32,  40,  48,  56,  64,  80, 96,
                                              112, 128, 160, 192, 224, 256, 320};
  static constexpr std::array<int, 15> kV2 = {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};
  static constexpr std::array<int, 3> kRates = {44100, 48000, 32000};
  const bool v1 = version == 3;
  const int rate = kRates[rateIndex] >> (v1 ? 0 : version == 2 ? 1 : 2);
  const int kbps = (v1 ? kV1 : kV2)[bitrateIndex];
  const int samples = v1 ? 1152 : 576;
  *seconds = double(samples) / rate;
  return samples / 8 * kbps * 1000 / rate + ((h[2] >> 1) & 1);
}

// ADTS header: the frame's length in bytes (header included) and its sound, or 0.
qsizetype AdtsFrame(const uint8_t* h, double* seconds) {
  if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0) return 0;
  static constexpr std::array<int, 13> kRates = {96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                 22050, 16000, 12000, 11025, 8000,  7350};
  const int rateIndex = (h[2] >> 2) & 0xF;
  if (rateIndex >= int(kRates.size())) return 0;
  const qsizetype length = ((h[3] & 3) << 11) | (h[4] << 3) | (h[5] >> 5);
  if (length < 7) return 0;
  *seconds = 1024.0 * ((h[6] & 3) + 1) / kRates[rateIndex];
  return length;
}

}  // namespace

TEncodedParts::TEncodedParts(std::unique_ptr<QFile> first, QString base, QString extension, TFormat format,
                             int oggRate, TRecordingSplit split)
    : FBase(std::move(base)),
      FExtension(std::move(extension)),
      FFormat(format),
      FOggRate(oggRate > 0 ? oggRate : 44100),
      FSplit(std::move(split)),
      FFile(std::move(first)),
      FJoin(format == TFormat::Ogg) {
  FLimitSeconds = double(FSplit.PartBytes()) / TRecordingSplit::kBytesPerSecond;
  open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

TEncodedParts::~TEncodedParts() { Finish(); }

qsizetype TEncodedParts::FrameAt(double* seconds) const {
  const qsizetype header = FFormat == TFormat::Adts ? 7 : 4;
  if (FPending.size() < header) {
    // Too short to tell; a byte other than a sync start is no frame.
    return static_cast<uint8_t>(FPending[0]) == 0xFF ? 0 : -1;
  }
  const auto* h = reinterpret_cast<const uint8_t*>(FPending.constData());
  const qsizetype length = FFormat == TFormat::Adts ? AdtsFrame(h, seconds) : Mp3Frame(h, seconds);
  if (length <= 0) return -1;
  return FPending.size() < length ? 0 : length;
}

QList<TEncodedParts::TUnit> TEncodedParts::Units() {
  QList<TUnit> units;
  while (!FPending.isEmpty()) {
    double seconds = 0;
    const qsizetype length = FrameAt(&seconds);
    if (length == 0) break;
    if (length < 0) {
      // Not a frame: up to the next possible sync byte passes as it is.
      qsizetype next = FPending.indexOf('\xFF', 1);
      if (next < 0) next = FPending.size();
      units.append({FPending.left(next), 0, false});
      FPending.remove(0, next);
      continue;
    }
    units.append({FPending.left(length), seconds, false});
    FPending.remove(0, length);
  }
  return units;
}

qint64 TEncodedParts::writeData(const char* data, qint64 len) {
  const QByteArray bytes(data, static_cast<qsizetype>(len));
  QList<TUnit> units;
  if (FFormat == TFormat::Ogg) {
    for (TStreamJoin::TUnit& page : FJoin.Feed(bytes)) {
      FJoin.Keep(page);
      double seconds = 0;
      const bool isPage = page.bytes.startsWith("OggS") && page.bytes.size() >= 27;
      if (!page.head && isPage) {
        const uint64_t granule = Granule(page.bytes);
        if (granule != ~uint64_t{0}) {
          if (granule > FLastGranule) seconds = double(granule - FLastGranule) / FOggRate;
          FLastGranule = granule;
        }
      }
      units.append({std::move(page.bytes), seconds, page.head});
    }
  } else {
    FPending += bytes;
    units = Units();
    // A stream that never shows a frame is still saved, a piece at a time.
    if (FPending.size() > kMaxFrame) {
      units.append({FPending, 0, false});
      FPending.clear();
    }
  }
  for (const TUnit& unit : units) {
    // A new part begins with the first frame of sound past the set length.
    if (FLimitSeconds > 0 && unit.seconds > 0 && FPartSeconds >= FLimitSeconds && !NextPart()) return -1;
    if (!Write(unit.bytes)) return -1;
    FPartSeconds += unit.seconds;
  }
  return len;
}

bool TEncodedParts::Write(const QByteArray& bytes) {
  if (FFailed) return false;
  if (!FFile || !FFile->isOpen()) {
    setErrorString(QStringLiteral("保存ファイルが閉じられています"));
    FFailed = true;
    return false;
  }
  size_t written = 0;
  int why = 0;
  if (TSaveWrite::WriteAll(FFile->handle(), bytes.constData(), static_cast<size_t>(bytes.size()), &written,
                           &why))
    return true;
  setErrorString(TSaveWrite::Reason(why));
  FFailed = true;
  return false;
}

bool TEncodedParts::NextPart() {
  FFile->close();
  ++FPart;
  // The WAVE part's name with this stream's extension.
  auto next = std::make_unique<QFile>(TRecordingSplit::PartPath(FBase, FPart).chopped(4) + FExtension);
  if (!next->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    setErrorString(QStringLiteral("%1 を作成できません (%2)").arg(next->fileName(), next->errorString()));
    FFile = std::move(next);
    FFailed = true;
    return false;
  }
  FFile = std::move(next);
  FPartSeconds = 0;
  FLimitSeconds = double(FSplit.PartBytes()) / TRecordingSplit::kBytesPerSecond;
  // An Ogg part needs the stream's header pages before any audio page.
  return FFormat != TFormat::Ogg || Write(FJoin.Head());
}

QString TEncodedParts::Finish(bool fed) {
  if (!FFile || !FFile->isOpen()) return {};
  QString error;
  if (!FPending.isEmpty() && !FFailed && !Write(FPending)) error = errorString();
  FPending.clear();
  const bool empty = !FFailed && FPart == 1 && (FFile->size() == 0 || !fed);
  FFile->close();
  if (empty) FFile->remove();
  QIODevice::close();
  return error;
}
