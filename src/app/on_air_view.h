#pragma once
// What the on-air control reads from and shows on the windows. The main
// window implements it over the General page and its own controls. Main
// thread only.

#include <QString>

// The General page's values a start copies, taken at once.
struct TProgramSnapshot {
  QString Title, Genre, Explain, URL, Mount;  // PropGrid1
  QString DJ, Charset, ICQ, AIM, IRC;         // PropGrid2
  QString Server;                             // EditServer
  int Port = 8000;                            // SpinPort
  QString Password;                           // EditPassword
  int Type = 0;                               // GroupRadioType: 0 Icecast 2, 1 SHOUTcast
  bool PublicServer = false;                  // CheckPublicServer
  bool OfflineMode = false;                   // SpeedOfflineMode down
};

class TOnAirView {
 public:
  virtual ~TOnAirView() = default;
  virtual TProgramSnapshot ReadProgram() = 0;
  // Writes a changed mount point back into the "Mount" item.
  virtual void WriteMount(const QString& mount) = 0;
  // BitStart disabled, BitFinal enabled, tray icon of the on-air state.
  virtual void ShowOnAir() = 0;
  // "Status"/"Speed" labels, progress bars at 0, BitStart enabled, BitFinal
  // disabled, tray icon of the idle state.
  virtual void ShowIdle() = 0;
  // Unlocks (true) or locks (false) the settings that must not change on air.
  virtual void EnableControls(bool enable) = 0;
  virtual void SetStatusText(const QString& text) = 0;
};
