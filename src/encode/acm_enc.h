#pragma once
// The in-process MP3 encoder: drives libpavona.so, which the program loads
// from its own directory. Lists the MP3 profiles the library offers and
// encodes the broadcast's PCM into the chosen one.
//
// Threads: construction, destruction, the profile queries, QuerySettings,
// Execute and AbortEncode run on the main thread. WritePcm runs on the
// capture thread and never waits for the encoder: it queues a copy for the
// encoder's feeder thread, which calls WriteBuffer and fires OnEncoding. The
// queue holds at most kMaxQueuedBytes; a block beyond that is dropped whole
// (DroppedBytes), so a stalled encoder costs a gap, never the memory.
// WriteBuffer may also be called directly, on one thread at a time, while
// nothing is fed through WritePcm.

#include <QFile>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "encode/acm_profile.h"
#include "encode/encode_event.h"
#include "encode/pcm_sink.h"
#include "platform/bounded_worker.h"
#include "platform/unique_handle.h"

struct TPavonaEntryPoints;

class TACMEnc : public TPcmSink {
 public:
  // The library's file name in the program directory.
  static constexpr char kLibraryName[] = "libpavona.so";
  // About 95 s of 44.1 kHz stereo waiting for the encoder.
  static constexpr size_t kMaxQueuedBytes = 16u << 20;

  // Loads the library and reads its profiles. A missing library, or one that
  // lacks any of the seven entry points, leaves the encoder unloaded: no entry
  // point is ever called then. Never throws.
  explicit TACMEnc(const QString& programDir);
  // Stops feeding, ends the library's work and unloads it.
  ~TACMEnc() override;
  TACMEnc(const TACMEnc&) = delete;
  TACMEnc& operator=(const TACMEnc&) = delete;

  // Settings, read by QuerySettings.
  uint32_t SourceChannels = 2;
  uint32_t SourceSamplingRate = 44100;
  uint16_t SourceBitPerSample = 16;
  int32_t Bitrate = 0;  // carried only: the profile decides the bit rate
  TEncodeDestination Destination = TEncodeDestination::edMemory;
  QString DestinationFile;
  TAcmProfile DestinationProfile;  // profile 0 after loading
  // Set only while not encoding.
  TEncodeEvent OnEncoding;

  bool Loaded() const { return FDLLhandle.Valid(); }
  // Why the library could not be used (for logs); empty when loaded.
  QString LoadError() const { return FLoadError; }
  int32_t ProfileCount() const { return FProfiles; }
  bool IsEncoding() const { return FIsEncoding.load(); }
  // Bytes WritePcm could not queue since Execute.
  uint64_t DroppedBytes() const { return FFeeder.Dropped(); }

  TAcmProfile GetProfile(int32_t index) const;
  QString GetProfileName(int32_t index) const;
  // The profile of that bit rate (kbit/s) with the middle sample rate (the
  // lower of the two middle ones), or -1 when there is none.
  int32_t IndexOfBitrate(int32_t kbps) const;
  static int32_t IndexOfBitrate(const std::vector<TAcmProfile>& profiles, int32_t kbps);

  // Prepares the library for SourceXxx PCM into DestinationProfile. Negative:
  // the library refused the pair (or is not loaded).
  int32_t QuerySettings();
  // Marks the encoder as encoding and starts the feeder for WritePcm.
  void Execute();
  // Encodes one block and delivers any output at once.
  void WriteBuffer(const void* Buffer, int32_t Bytes);
  // Encodes what was fed, flushes the library, delivers the rest and marks
  // the encoder as not encoding.
  void AbortEncode();

  // Capture thread: hands the block to the feeder; dropped when not encoding.
  void WritePcm(const void* data, size_t bytes) override;

 private:
  void Deliver(const void* data, int32_t bytes);
  void StopFeeder(bool drain);

  TUniqueLibrary FDLLhandle;
  QString FLoadError;
  std::unique_ptr<TPavonaEntryPoints> FApi;  // bound once per load
  int32_t FProfiles = 0;

  std::atomic<bool> FIsEncoding{false};
  QFile FDest;

  // Blocks from WritePcm on their way to WriteBuffer. Last: its thread uses
  // the members above.
  TBoundedWorker<TByteBlock> FFeeder{kMaxQueuedBytes, ByteBlockSize};
};
