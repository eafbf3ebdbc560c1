#pragma once
// The encoded-data save file cut into parts at the same lengths of sound as
// the split WAVE recording: "<base>-0001.mp3", "<base>-0002.mp3", ... Each
// part starts where a player can start: at an MP3 or ADTS frame, or, for an
// Ogg stream (Vorbis, Opus, FLAC), with the stream's header pages followed by
// whole pages. Lengths are read from the stream itself (frames and their
// sample rates, Ogg granule positions), so a part holds the set minutes of
// sound whatever the encoder's pace; parts start a frame later than the WAVE
// parts by the encoder's delay.
//
// The relay writes here on the encoder's thread; Finish runs on the thread
// that ends the broadcast's encoder. Blocks go straight to the descriptor.

#include <QFile>
#include <QIODevice>
#include <memory>

#include "app/stream_join.h"
#include "encode/recording_split.h"

class TEncodedParts : public QIODevice {
 public:
  enum class TFormat { Mp3, Adts, Ogg };

  // `first`: the first part, open for writing. `oggRate`: the rate of an Ogg
  // stream's granule positions (48000 for Opus).
  TEncodedParts(std::unique_ptr<QFile> first, QString base, QString extension, TFormat format, int oggRate,
                TRecordingSplit split);
  ~TEncodedParts() override;

  // Writes what is still held (the start of a frame) and closes the part.
  // A first part is removed when it holds nothing, or when the encoder was
  // never `fed` (its bytes are only the encoder's padding), unless a write
  // failed. The reason when the last write failed, else empty.
  QString Finish(bool fed = true);
  // The part being written.
  QString FileName() const { return FFile ? FFile->fileName() : QString(); }
  int Part() const { return FPart; }

  bool isSequential() const override { return true; }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 len) override;

 private:
  struct TUnit {
    QByteArray bytes;
    double seconds = 0;  // sound it carries; 0 for headers and bytes that are no frame
    bool head = false;   // an Ogg header page
  };
  // Complete frames (or pages) of FPending, in order.
  QList<TUnit> Units();
  // Length of a frame at FPending's start: > 0 a frame of `*seconds`, 0 more
  // bytes needed, < 0 no frame here.
  qsizetype FrameAt(double* seconds) const;
  bool Write(const QByteArray& bytes);
  bool FFailed = false;
  bool NextPart();

  const QString FBase;
  const QString FExtension;
  const TFormat FFormat;
  const int FOggRate;
  TRecordingSplit FSplit;
  std::unique_ptr<QFile> FFile;
  TStreamJoin FJoin;
  QByteArray FPending;  // MP3 and ADTS: the start of a frame not complete yet
  uint64_t FLastGranule = 0;
  int FPart = 1;
  double FPartSeconds = 0;
  double FLimitSeconds = 0;  // 0: no cut
};
