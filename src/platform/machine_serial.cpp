/*
 * Derives a 32-bit machine number from the systemd or D-Bus machine id file. It falls back to a
 * hash of the host name when neither file gives a readable hex id.
 */
#include "platform/machine_serial.h"

#include <QCryptographicHash>
#include <QFile>
#include <QSysInfo>

bool MachineSerialFromId(const QString& machineId, uint32_t* serial) {
  const QString id = machineId.trimmed();
  if (id.isEmpty()) return false;
  uint32_t folded = 0;
  // The id is read as 8-hex-digit words XORed together, so a 32-digit id folds four words; a
  // single non-hex character rejects the whole file.
  for (qsizetype i = 0; i < id.size(); i += 8) {
    bool ok = false;
    const uint32_t word = id.mid(i, 8).toUInt(&ok, 16);
    if (!ok) return false;
    folded ^= word;
  }
  *serial = folded;
  return true;
}

uint32_t MachineSerial() {
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    QFile file(QString::fromLatin1(path));
    uint32_t serial = 0;
    if (file.open(QIODevice::ReadOnly) && MachineSerialFromId(QString::fromLatin1(file.readAll()), &serial))
      return serial;
  }
  // The fallback uses the first four MD5 bytes, most significant first.
  const QByteArray digest =
      QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8(), QCryptographicHash::Md5);
  return (uint32_t(uint8_t(digest[0])) << 24) | (uint32_t(uint8_t(digest[1])) << 16) |
         (uint32_t(uint8_t(digest[2])) << 8) | uint32_t(uint8_t(digest[3]));
}
