#pragma once
// Turns the Stream page's choices into the settings, stream format and save
// files of one broadcast start. Runs on the main thread; it may abandon the
// start, in which case it returns the message to show (or none, when the user
// declined) and leaves no file behind.

#include <QDateTime>
#include <QString>
#include <memory>

#include "encode/current_mode.h"
#include "encode/encoder_settings.h"
#include "encode/stream_choices.h"
#include "encode/stream_format.h"
#include "encode/wave_log.h"

class QFile;

// The parts of a start that need the user or another engine.
class TEncoderSetupHost {
 public:
  virtual ~TEncoderSetupHost() = default;
  // Yes/No warning "MSG_HIGH_BITRATE" captioned "MSG_CONFIRM"; false abandons.
  virtual bool ConfirmHighBitrate() = 0;
  // ACM mode: fills the format and the profile's sample rate, or returns false
  // with the key of the message that refuses the start.
  virtual bool SetupACM(TStreamFormat* format, int* destSamplingRate, QString* messageKey);
};

// The server's host name part that marks the Ladio service.
inline constexpr char kLadioDomain[] = "ladio.example";

// The rate announced for a lossless stream: 16-bit stereo PCM at 44.1 kHz,
// the most it can take.
inline constexpr int kFlacNominalKbps = 1411;

struct TBroadcastTarget {
  QString Title;   // channel title (save file names)
  QString Server;  // server address as entered
  QString Mount;   // mount point, already starting with "/"
};

struct TEncoderSetupResult {
  bool Ok = false;
  QString MessageKey;  // when refused: the message to show; empty: abandoned silently
  QString ErrorText;   // when a save file could not be created: what and why

  TCurrentMode Mode = TCurrentMode::cmLame;
  TStreamFormat Format;
  QString Mount;                 // the mount to use (".ogg" added for the Ogg formats)
  bool WriteBackMount = false;   // write Mount back to the General page's "Mount" item
  double PrefilterCutoff = 0.0;  // low-pass cutoff as a fraction of 44100 Hz; 0: leave it off
  QString SaveBaseName;
  std::unique_ptr<QFile> Mp3Log;     // the encoded-data file, when chosen
  std::unique_ptr<TWaveLog> WaveLog;  // the WAVE file, when chosen

  TEncoderSetupResult();
  ~TEncoderSetupResult();
  TEncoderSetupResult(TEncoderSetupResult&&) noexcept;
  TEncoderSetupResult& operator=(TEncoderSetupResult&&) noexcept;
};

class TEncoderSetup {
 public:
  static TEncoderSetupResult Run(const TStreamChoices& page, const TBroadcastTarget& target, const QDateTime& now,
                                 TEncoderSettings& settings, TEncoderSetupHost& host);

  // The high bit-rate warning applies to this bit rate towards this server.
  static bool NeedsLadioCheck(int kbps, const QString& server);
  // The highest MP3 bit rate (kbit/s) at a destination rate: 320 for
  // MPEG-1 (32 kHz and up), 160 for MPEG-2 (16 to 24 kHz).
  static int Mp3MaxKbps(int destSamplingRate);
  // Cutoff of the low-pass prefilter for a destination rate, as a fraction of
  // 44100 Hz; 0 when the rate needs none.
  static double PrefilterCutoff(int destSamplingRate);
  // The mount point an Ogg stream (Vorbis, Opus, FLAC) is sent to.
  static QString OggMount(const QString& mount);
};
