/*
 * Reads and writes TBBSSettings through a TMemIniFile. Most options go under the "General"
 * section, and the master's name and mail under "History". Load and Save use the same section and
 * key names, so a Save followed by a Load gives back every member they handle.
 */
#include "community/bbs_settings.h"

#include "platform/mem_ini_file.h"

namespace {
const QString kGeneral = QStringLiteral("General");
const QString kHistory = QStringLiteral("History");
}  // namespace

void TBBSSettings::Load(const TMemIniFile& ini) {
  // A default-constructed instance supplies each fallback. A key missing from the file therefore
  // gets the member's initial value, not the value the object held before Load.
  const TBBSSettings d;
  Title = ini.ReadString(kGeneral, QStringLiteral("Title"), d.Title);
  Design = ini.ReadString(kGeneral, QStringLiteral("Design"), d.Design);
  NoNameHandle = ini.ReadString(kGeneral, QStringLiteral("NoNameHandle"), d.NoNameHandle);
  RequireName = ini.ReadBool(kGeneral, QStringLiteral("RequireName"), d.RequireName);
  RequireMail = ini.ReadBool(kGeneral, QStringLiteral("RequireMail"), d.RequireMail);
  RequireMsg = ini.ReadBool(kGeneral, QStringLiteral("RequireMsg"), d.RequireMsg);
  ViewID = ini.ReadBool(kGeneral, QStringLiteral("ViewID"), d.ViewID);
  UseNotifySound = ini.ReadBool(kGeneral, QStringLiteral("UseNotifySound"), d.UseNotifySound);
  NotifySound = ini.ReadString(kGeneral, QStringLiteral("NotifySound"), d.NotifySound);
  MasterName = ini.ReadString(kHistory, QStringLiteral("MasterName"), d.MasterName);
  MasterMail = ini.ReadString(kHistory, QStringLiteral("MasterMail"), d.MasterMail);
}

// Writes every key Load reads and no others, so members Load leaves out are not persisted.
void TBBSSettings::Save(TMemIniFile& ini) const {
  ini.WriteString(kGeneral, QStringLiteral("Title"), Title);
  ini.WriteString(kGeneral, QStringLiteral("Design"), Design);
  ini.WriteString(kGeneral, QStringLiteral("NoNameHandle"), NoNameHandle);
  ini.WriteBool(kGeneral, QStringLiteral("RequireName"), RequireName);
  ini.WriteBool(kGeneral, QStringLiteral("RequireMail"), RequireMail);
  ini.WriteBool(kGeneral, QStringLiteral("RequireMsg"), RequireMsg);
  ini.WriteBool(kGeneral, QStringLiteral("ViewID"), ViewID);
  ini.WriteBool(kGeneral, QStringLiteral("UseNotifySound"), UseNotifySound);
  ini.WriteString(kGeneral, QStringLiteral("NotifySound"), NotifySound);
  ini.WriteString(kHistory, QStringLiteral("MasterName"), MasterName);
  ini.WriteString(kHistory, QStringLiteral("MasterMail"), MasterMail);
}
