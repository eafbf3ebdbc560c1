// Fuzzes the settings file reader: any bytes parse without a crash, every
// value reads through each typed reader, and the text written back is read
// back to the same text (writing never changes what the file means).
#include <QByteArray>
#include <QDateTime>
#include <cstdint>
#include <cstdlib>

#include "platform/mem_ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TMemIniFile ini;
  ini.SetBytes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
  for (const QString& section : ini.Sections()) {
    if (!ini.SectionExists(section)) std::abort();
    for (const QString& key : ini.Keys(section)) {
      if (!ini.ValueExists(section, key)) std::abort();
      ini.ReadString(section, key, {});
      ini.ReadInteger(section, key, 0);
      ini.ReadBool(section, key, false);
      ini.ReadFloat(section, key, 0.0);
      ini.ReadDateTime(section, key, TMemIniFile::ZeroDateTime());
    }
  }
  const QByteArray written = ini.Bytes();
  TMemIniFile again;
  again.SetBytes(written);
  if (again.Bytes() != written) std::abort();
  if (again.Sections().size() != ini.Sections().size()) std::abort();
  // A value written goes back in as one entry, whatever it holds.
  TMemIniFile edited = again;
  const QString value = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  edited.WriteString(QStringLiteral("Program"), QStringLiteral("Title"), value);
  TMemIniFile reread;
  reread.SetBytes(edited.Bytes());
  if (reread.Sections() != edited.Sections()) std::abort();
  if (reread.Keys(QStringLiteral("Program")) != edited.Keys(QStringLiteral("Program"))) std::abort();
  return 0;
}
