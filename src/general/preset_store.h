#pragma once
// Named presets in "preset.ini": one section per preset, holding the groups
// its flags enable. The file is kept in memory; it reaches the disk when a
// preset is added or replaced (if the program may write its settings) or when
// the caller saves it explicitly.

#include <QStringList>

#include "general/preset_values.h"
#include "platform/mem_ini_file.h"
#include "platform/token_cipher.h"

class TPresetStore {
 public:
  // `fileName`: "preset.ini" in the program's folder. `tweetTemplate`: the
  // template a section without one recalls.
  TPresetStore(const QString& fileName, const TTokenCipher& cipher, const QString& tweetTemplate);

  // Preset names in file order.
  QStringList Names() const;
  bool Exists(const QString& name) const;
  // The stored flags, with the defaults for missing keys.
  TPresetFlags Flags(const QString& name) const;

  // `current` with the groups the preset enables replaced by its values.
  // An unknown name leaves `current` as it is.
  TPresetValues Recall(const QString& name, const TPresetValues& current) const;

  // Replaces (or adds) the preset with the flags and the enabled groups of
  // `values`, and writes the file when `writeToDisk`. The name is trimmed;
  // false when it is empty or the write failed.
  bool Store(const QString& name, const TPresetFlags& flags, const TPresetValues& values, bool writeToDisk);

  // Removes the preset from memory only.
  void Delete(const QString& name);

  // Writes the in-memory file; false on failure.
  bool Save() const { return FIni.UpdateFile(); }

  // The name a preset is stored under (trimmed, line breaks made blanks).
  static QString CleanName(const QString& name);

 private:
  TMemIniFile FIni;
  TTokenCipher FCipher;
  QString FTweetTemplate;
};
