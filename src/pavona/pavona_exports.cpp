// The seven exported functions of libpavona.so. They keep the library-wide
// state (profile list, current worker, last finished output) and turn every
// failure into a result code: nothing thrown ever crosses the C boundary.

#include <memory>
#include <mutex>
#include <vector>

#include "pavona/main_thread.h"
#include "pavona/pavona.h"
#include "pavona/profile_list.h"

#define PAVONA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TLibraryState {
  std::mutex callLock;  // one exported call at a time
  std::unique_ptr<TProfileList> profiles;
  std::unique_ptr<TMainThread> worker;
  // The output of the last EncodeFinish: the conversion is closed right
  // after it, so the caller reads this copy until its next call.
  std::vector<uint8_t> finalOutput;
};

TLibraryState& State() {
  static TLibraryState state;
  return state;
}

// Asks the current worker to release its conversion and end, and waits until
// the thread is really gone: the client may unload the library right after.
void EndWorker(TLibraryState& s) {
  if (!s.worker) return;
  s.worker->Request(TMainThread::kClose);
  s.worker->Request(TMainThread::kQuit);
  s.worker->Join();
  s.worker.reset();
}

}  // namespace

PAVONA_EXPORT int32_t ScanFormat(void) {
  try {
    TLibraryState& s = State();
    std::lock_guard<std::mutex> lock(s.callLock);
    if (!s.profiles) s.profiles = std::make_unique<TProfileList>();
    return s.profiles->Scan();
  } catch (...) {
    return 0;
  }
}

PAVONA_EXPORT int32_t GetFormat(int32_t Index, uint16_t* Name, void* Format) {
  try {
    TLibraryState& s = State();
    std::lock_guard<std::mutex> lock(s.callLock);
    if (s.profiles) {
      if (Name) s.profiles->CopyName(Index, Name);
      if (Format) s.profiles->CopyRecord(Index, Format);
    }
  } catch (...) {
  }
  return 1;
}

PAVONA_EXPORT int32_t Initialize(const WAVEFORMATEX* Source, const MPEGLAYER3WAVEFORMAT* Dest) {
  try {
    TLibraryState& s = State();
    std::lock_guard<std::mutex> lock(s.callLock);
    s.finalOutput = {};
    if (!Source || !Dest) return 0;
    // A worker left from an earlier broadcast would hold its thread and its
    // conversion for ever: end it before starting the new one.
    EndWorker(s);
    s.worker = std::make_unique<TMainThread>();
    const int32_t result = s.worker->Request(TMainThread::kInitialize, reinterpret_cast<uintptr_t>(Source),
                                             reinterpret_cast<uintptr_t>(Dest));
    if (result > 0) return result;
    s.worker->Join();  // it ends itself after a failed initialise
    s.worker.reset();
    return result < 0 ? result : -1;
  } catch (...) {
    return -1;
  }
}

PAVONA_EXPORT void Encode(const void* Data, int32_t Bytes, void** OutData, int32_t* OutBytes) {
  try {
    TLibraryState& s = State();
    std::lock_guard<std::mutex> lock(s.callLock);
    if (!s.worker) return;
    s.finalOutput = {};
    const int32_t count = Bytes > 0 ? Bytes : 0;
    const int32_t produced = s.worker->Direct(TMainThread::kEncode, reinterpret_cast<uintptr_t>(Data),
                                              static_cast<uintptr_t>(count));
    const std::vector<uint8_t>& out = s.worker->Conversion().Output();
    if (OutData) *OutData = produced > 0 ? const_cast<uint8_t*>(out.data()) : nullptr;
    if (OutBytes) *OutBytes = produced > 0 ? produced : 0;
  } catch (...) {
    if (OutData) *OutData = nullptr;
    if (OutBytes) *OutBytes = 0;
  }
}

PAVONA_EXPORT int32_t EncodeFinish(void** OutData, int32_t* OutBytes) {
  try {
    TLibraryState& s = State();
    std::lock_guard<std::mutex> lock(s.callLock);
    if (OutData) *OutData = nullptr;
    if (OutBytes) *OutBytes = 0;
    s.finalOutput = {};
    if (!s.worker) return 0;
    s.worker->Direct(TMainThread::kFinish);
    s.finalOutput = s.worker->Conversion().TakeOutput();
    s.worker->Request(TMainThread::kClose);
    const auto count = static_cast<int32_t>(s.finalOutput.size());
    if (OutData && count > 0) *OutData = s.finalOutput.data();
    if (OutBytes) *OutBytes = count;
    return count;
  } catch (...) {
    return 0;
  }
}

PAVONA_EXPORT int32_t SelectFormat(void** ChosenFormat, void** Chooser) {
  // No interactive format chooser exists here: nothing is chosen and no
  // block is handed out.
  if (ChosenFormat) *ChosenFormat = nullptr;
  if (Chooser) *Chooser = nullptr;
  return -1;
}

PAVONA_EXPORT void Finalize(void* P1, void* P2) {
  // P1 and P2 would be blocks from SelectFormat, which never hands any out:
  // a pointer we did not allocate is never freed.
  (void)P1;
  (void)P2;
  try {
    TLibraryState& s = State();
    std::lock_guard<std::mutex> lock(s.callLock);
    s.profiles.reset();
    EndWorker(s);
    s.finalOutput = {};
  } catch (...) {
  }
}
