#pragma once
// A 32-bit number bound to this machine, stable across runs and reboots. It
// keys the cipher of the stored account tokens, so tokens copied to another
// machine do not decode there.

#include <QString>
#include <cstdint>

// Reads /etc/machine-id (then /var/lib/dbus/machine-id); without either, a
// value derived from the host name.
uint32_t MachineSerial();

// The folding used on a machine-id text: the XOR of its 32-bit hex words.
// Returns false when the text holds no hex digits.
bool MachineSerialFromId(const QString& machineId, uint32_t* serial);
