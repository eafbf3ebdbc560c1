/*
 * Reads and writes equaliser presets through an in-memory INI file, negating each value between
 * the file's gain and the bar position.
 */
#include "audio/eq_presets.h"

#include <algorithm>

TEqPresets::TEqPresets(const QString& fileName) : FIni(fileName) {}

QStringList TEqPresets::Names() const { return FIni.Sections(); }

TEqPresets::Positions TEqPresets::Load(const QString& name) const {
  Positions p{};
  // A stored gain of +5 dB loads as position −5; anything outside −12..12 is clamped.
  for (int i = 0; i < 10; ++i) p[i] = std::clamp(-FIni.ReadInteger(name, QString::number(i + 1), 0), -12, 12);
  return p;
}

bool TEqPresets::Store(const QString& name, const Positions& positions, bool writeToDisk) {
  if (name.trimmed().isEmpty()) return false;
  for (int i = 0; i < 10; ++i) FIni.WriteInteger(name, QString::number(i + 1), -positions[i]);
  return !writeToDisk || FIni.UpdateFile();
}

void TEqPresets::Delete(const QString& name) { FIni.EraseSection(name); }
