#pragma once
// The capture behind liborrin.so's entry points: output devices are the sound
// server's sinks, and a device is captured by recording its monitor source.
// Device calls come from the program's main thread; GetBuffer comes from its
// worker while the device runs. The server's callbacks run on the threaded
// main loop and only append to the queue under its lock.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

class TOrrinCapture {
 public:
  struct TDevice {
    std::string name, description, monitor;
    int rate = 0, channels = 0;
  };
  // The capture period Init reports (20 ms, in 100 ns units).
  static constexpr int32_t kPeriod100ns = 200000;

  ~TOrrinCapture();

  bool Connect();  // ≤ 5 s
  int32_t RenderCount();
  // False for an index outside the list.
  bool Device(int32_t index, TDevice* device);
  int32_t SelectRender(int32_t index);
  int32_t CurrentRender() const { return FSelected; }
  int32_t Init();
  void Finalize();
  void WaveFormat(uint8_t* format);
  void Start();
  int32_t GetBuffer(uint8_t* buffer, int32_t* bytes);
  void Stop();
  void End();

 private:
  void Refresh();                               // loop unlocked
  void Cork(bool corked);                       // loop unlocked
  void OnRead(pa_stream* s, size_t bytes);      // loop thread
  bool WaitOperation(struct pa_operation* op);  // loop locked

  pa_threaded_mainloop* FLoop = nullptr;
  pa_context* FContext = nullptr;
  pa_stream* FStream = nullptr;
  std::vector<TDevice> FDevices;
  int32_t FSelected = -1;
  int FFrameBytes = 4;
  int FRate = 0, FChannels = 0;
  std::mutex FLock;  // guards FQueue
  std::deque<uint8_t> FQueue;
  size_t FMaxQueue = 0;
};
