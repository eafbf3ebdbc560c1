// The data block of a D-Bus remote-control command, as another program sends
// it: any bytes decode without a crash; a path is only taken when it ends in
// its terminator, and a number only from at least four bytes.
#include <cstdint>
#include <cstdlib>

#include "audio/remote_commands.h"
#include "platform/regular_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const auto number = TRemoteCommands::Int32Of(bytes);
  if (number.has_value() != (size >= 4)) abort();
  if (const auto path = TRemoteCommands::PathOf(bytes)) {
    if (path->size() * 2 + 2 > bytes.size()) abort();
    if (path->contains(QChar(0))) abort();
    // What the open command does first with it: a look that cannot block.
    regular_file::Refusal(*path);
  }
  return 0;
}
