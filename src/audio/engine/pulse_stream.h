#pragma once
// RAII owner of one libpulse stream (record or playback) of a connected
// context. Lock rules as TPulseContext: call without the loop's lock held;
// the callbacks set here run on the loop's thread with the lock held.

#include <atomic>
#include <functional>
#include <string>

#include "audio/engine/pulse_context.h"

struct pa_stream;

class TPulseStream {
 public:
  enum class Direction { Record, Playback };
  // Record: called with each fragment the server delivers (may be a hole:
  // data == nullptr). Playback: called with the stream and the number of
  // bytes writable; the handler writes through the stream it is given, which
  // stays valid while its owner is being torn down.
  using ReadHandler = std::function<void(const void* data, size_t bytes)>;
  using WriteHandler = std::function<void(pa_stream* stream, size_t writable)>;

  TPulseStream(TPulseContext& context, const char* name, int rate, int channels);
  ~TPulseStream();
  TPulseStream(const TPulseStream&) = delete;
  TPulseStream& operator=(const TPulseStream&) = delete;

  // `device` empty = the server's default. Waits until the stream runs or
  // fails, at most TPulseContext::ConnectTimeout.
  bool ConnectRecord(const std::string& device, size_t fragmentBytes, ReadHandler onRead);
  bool ConnectPlayback(const std::string& device, size_t targetBytes, WriteHandler onWrite);
  bool Alive() const { return FAlive.load(); }
  pa_stream* get() const { return FStream; }
  const std::string& Error() const { return FError; }

 private:
  static void StateChanged(pa_stream* s, void* self);
  static void Readable(pa_stream* s, size_t bytes, void* self);
  static void Writable(pa_stream* s, size_t bytes, void* self);
  bool WaitReady();

  TPulseContext& FContext;
  pa_stream* FStream = nullptr;
  ReadHandler FOnRead;
  WriteHandler FOnWrite;
  std::atomic<bool> FAlive{false};
  std::string FError;
};
