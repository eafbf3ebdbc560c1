#pragma once
// The recording devices the sound server offers, as the desktop names them.

#include <string>
#include <vector>

struct TRecordDeviceInfo {
  std::string name;         // server's device name, used to open it
  std::string description;  // UTF-8 name shown to the user
};

class TRecordDevices {
 public:
  // Main thread; waits for one round trip to the server. Monitors of output
  // devices are not recording devices and are left out. Empty when no server
  // answers (`error` then says why).
  static std::vector<TRecordDeviceInfo> List(std::string* error = nullptr);
};
