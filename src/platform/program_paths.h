#pragma once
// Where the program finds its libraries, encoder programs and data files, and
// where it keeps what it writes. Two layouts:
//
//  - a program directory (the build folder, a copied program folder, or
//    --home DIR): everything lives in that one folder, read and written;
//  - installed (bin/tavirel beside lib/tavirel and share/tavirel under one
//    prefix, read-only): libraries and encoder/ from lib/tavirel, data files
//    from share/tavirel; settings.ini under $XDG_CONFIG_HOME/tavirel, the
//    rest the program writes (presets, Eq.ini, sound.ini, the board's files,
//    the default recording folder) under $XDG_DATA_HOME/tavirel.
//
// Main thread, at start-up, before anything reads a file.

#include <QString>

class TProgramPaths {
 public:
  QString ModuleDir;     // libpavona.so, liborrin.so, our modules, encoder/
  QString DataDir;       // Messages.ini, MountDictionary.ini, ..., bbs/template, help/, sound/
  QString SettingsDir;   // settings.ini (and the Empty.ini probe beside it)
  QString WriteDir;      // preset.ini, Eq.ini, sound.ini, bbs.ini, bbs/ logs
  QString RecordingDir;  // the saving folder's default; empty: no default
  bool Installed = false;

  // Every folder is `dir`: the layout a program directory has always had.
  static TProgramPaths ProgramDirectory(const QString& dir);

  // The layout of the executable in `exeDir`: its own folder when that holds
  // the data files (a build or copied folder), else the installed layout when
  // the prefix above it does; with neither, ProgramDirectory(exeDir), so that
  // the messages about missing data files name the executable's folder.
  // The XDG folders follow $XDG_CONFIG_HOME and $XDG_DATA_HOME (default
  // ~/.config and ~/.local/share).
  static TProgramPaths ForExecutable(const QString& exeDir);

  // --home DIR: a program directory, as always. An installed program given a
  // folder without data files of its own (a second station's settings) reads
  // its libraries and data from the prefix and keeps the rest in DIR.
  static TProgramPaths ForHome(const QString& home, const QString& exeDir);

  // Installed layout only: creates the user's folders, puts the probe file
  // beside settings.ini (a program directory without one keeps no settings),
  // fills the sound pads' folder with the shipped jingles once and, on the
  // first run, takes over what an earlier program directory kept:
  // `legacyDir`'s settings.ini, presets and board files, copied, never moved.
  // False with the reason (Japanese, for the user) when a folder cannot be made.
  bool PrepareUserFolders(const QString& legacyDir, QString* error) const;
};
