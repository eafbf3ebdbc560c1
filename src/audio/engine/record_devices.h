#pragma once
// The recording devices the sound server offers, as the desktop names them,
// followed by the monitors of its output devices: what the desktop plays,
// captured like any recording device.

#include <string>
#include <vector>

struct TRecordDeviceInfo {
  std::string name;         // server's device name, used to open it
  std::string description;  // UTF-8 name shown to the user
  bool monitor = false;     // the monitor of an output device
};

class TRecordDevices {
 public:
  // Main thread; waits for one round trip to the server. Recording devices
  // first, then one "モニター: <output device>" entry per output device.
  // Empty when no server answers (`error` then says why).
  static std::vector<TRecordDeviceInfo> List(std::string* error = nullptr);
  // The caption of an output device's monitor.
  static std::string MonitorCaption(const std::string& sinkDescription);
};
