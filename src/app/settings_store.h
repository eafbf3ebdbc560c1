#pragma once
// Moves the program's state between "settings.ini" in the program directory
// and the control values of the main window and its pages. Loading gives a
// value for every key of SettingKeys(); saving writes them all at once, and
// only when the start-up probe found the program directory writable.

#include <QString>
#include <optional>

#include "app/settings_keys.h"

// Placement of the main window, kept in section "Form1" of the same file.
struct TFormPlacement {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool maximized = false;
  bool operator==(const TFormPlacement&) const = default;
};

class TSettingsStore {
 public:
  // `programDir`: the folder of "settings.ini". `writable`: the probe's verdict.
  TSettingsStore(const QString& programDir, bool writable);

  // Copies "Empty.ini" to "Empty2.ini" in `programDir` and deletes the copy;
  // the directory counts as writable only when the copy succeeded.
  static bool ProbeWritable(const QString& programDir);

  bool Writable() const { return FWritable; }
  QString FileName() const { return FFileName; }

  // Reads the file (missing or unreadable: every default). `runtimeDefaults`
  // supplies, by id, the defaults that are current states (server, device,
  // tweet template, which MP3 engines are available). Older files' volume keys
  // are converted, and the file rewritten at once when writable.
  //
  // A file that exists but cannot be read, or holds no settings text (NUL
  // bytes, as a crash may leave; text without any section), gives every
  // default too; when writable, it is first kept as "settings.ini.bad" and
  // the defaults are written in its place. *notice then says so, for the user.
  TSettingsValues Load(const TSettingsValues& runtimeDefaults = {}, QString* notice = nullptr) const;

  // Writes every key from `values` (ids missing from it keep what the file
  // had, or get their default), the window placement when given, and any
  // unknown entries the file already held. False when nothing was written;
  // *error then says why (the old file is left as it was).
  bool Save(const TSettingsValues& values, const std::optional<TFormPlacement>& placement = {},
            QString* error = nullptr) const;

  // The name a damaged file is kept under.
  QString BadFileName() const { return FFileName + QStringLiteral(".bad"); }

  std::optional<TFormPlacement> LoadFormPlacement() const;

 private:
  QString FFileName;
  bool FWritable;
};
