#pragma once
// The loopback-capture library liborrin.so, bound by name at run time from
// the program's directory. The library is loaded anew for each wrapper and
// unloaded with it; a library that lacks any of its twelve entry points is
// refused and never called. Created and destroyed on the main thread;
// GetBuffer is called by the virtual-mix worker while nothing else runs.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

struct TOrrinEntryPoints;

class TOrrinControl {
 public:
  static constexpr char kLibraryName[] = "liborrin.so";
  static constexpr int32_t kBufferBytes = 176400;

  // Loads the library, calls Ready, selects device 0 and prepares it.
  explicit TOrrinControl(const QString& programDir);
  // Finalize and End (when prepared), then unloads the library.
  ~TOrrinControl();
  TOrrinControl(const TOrrinControl&) = delete;
  TOrrinControl& operator=(const TOrrinControl&) = delete;

  bool Loaded() const { return FLib != nullptr; }
  bool Ready() const { return FReady; }
  // Why the library could not be used (for logs); empty when loaded.
  QString LoadError() const { return FLoadError; }
  int WaitTime() const { return FWaitTime; }  // milliseconds

  int GetRenderCount() const;
  QString GetRenderID(int index) const;
  QString GetRenderName(int index) const;
  // Finalizes, selects the device and prepares it again; true when the
  // library accepted the selection.
  bool SelectRender(int index);
  int CurrentRender() const;
  // Channel count and sample rate of the prepared device (0, 0 when unknown).
  void GetRenderWaveFormat(int* channels, int* rate) const;
  void Start();
  // Worker thread: fills the transfer buffer; non-zero when more may be waiting.
  int32_t GetBuffer(const uint8_t** data, int32_t* bytes);
  void Stop();

 private:
  void Init();
  void RenderName(int index, QString* id, QString* name) const;

  void* FLib = nullptr;
  std::unique_ptr<TOrrinEntryPoints> FEntry;
  std::vector<uint8_t> FBuffer;
  int FWaitTime = 0;
  bool FReady = false;
  QString FLoadError;
};
