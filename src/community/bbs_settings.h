#pragma once
// The board's options, as kept in "bbs.ini" (Shift_JIS) in the program
// directory. A plain value: the board hands copies to connection threads.

#include <QString>

class TMemIniFile;

struct TBBSSettings {
  QString Title = QStringLiteral("新しいスレッド");
  QString Design;  // design file name; empty: the first design
  QString NoNameHandle = QStringLiteral("名無しさん");
  bool RequireName = false;
  bool RequireMail = false;
  bool RequireMsg = true;
  bool ViewID = true;
  bool UseNotifySound = true;
  // Relative to the program directory: one of the shipped sounds.
  QString NotifySound = QStringLiteral("sound/chime_up.ogg");
  QString MasterName;
  QString MasterMail;
  // "ログの自動保存": not kept in the file, down when the window opens.
  bool AutoSave = true;

  void Load(const TMemIniFile& ini);
  void Save(TMemIniFile& ini) const;
};
