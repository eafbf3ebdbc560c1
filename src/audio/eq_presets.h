#pragma once
// Equaliser presets in "Eq.ini": one section per preset, keys "1".."10" holding
// the gain in dB of the ten bands (+12 = 12 dB boost). Values are exchanged
// here as scroll-bar positions (−gain), clamped to the bars' range −12..12.
// The file is kept in memory; it reaches the disk when a preset is stored and
// the program's folder is writable.

#include <QStringList>
#include <array>

#include "platform/mem_ini_file.h"

class TEqPresets {
 public:
  using Positions = std::array<int, 10>;
  explicit TEqPresets(const QString& fileName);

  QStringList Names() const;  // file order
  // Bar positions of a preset; missing keys and non-numbers give 0.
  Positions Load(const QString& name) const;
  // Adds or replaces; writes the file when `writeToDisk`. False when the
  // name is blank or the write failed (the preset stays in memory).
  bool Store(const QString& name, const Positions& positions, bool writeToDisk);
  // Removes from memory only; the file follows at the next successful store.
  void Delete(const QString& name);

 private:
  TMemIniFile FIni;
};
