#pragma once
// Shared pieces of the on-air tests: a recording view, scripted dialogs, an
// encoder seam with a real save file, and event pumping.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>

#include "app/dialog_service.h"
#include "app/encoder_seam.h"
#include "app/message_table.h"
#include "app/on_air_control.h"
#include "app/on_air_view.h"
#include "encode/encoded_data_relay.h"
#include "encode/encoder_setup.h"
#include "support/event_pump.h"
#include "support/test_env.h"
#include "support/widget_app.h"

using testenv::PumpFor;
using testenv::PumpUntil;

// The real message table of the built program directory.
inline const TMessageTable& Messages() {
  static TMessageTable table = [] {
    TMessageTable t;
    t.LoadFromFile(QDir(testenv::ProgramDir()).filePath("Messages.ini"));
    return t;
  }();
  return table;
}
inline QString Msg(const char* key) { return Messages().Text(key); }

class FakeView : public TOnAirView {
 public:
  TProgramInfo Program;
  QStringList WrittenMounts;
  bool OnAir = false;
  int IdleCount = 0;
  bool Enabled = true;
  QString Status;

  TProgramInfo ReadProgram() override { return Program; }
  void WriteMount(const QString& mount) override {
    WrittenMounts << mount;
    Program.Mount = mount;
  }
  void ShowOnAir() override { OnAir = true; }
  void ShowIdle() override {
    OnAir = false;
    ++IdleCount;
    Status = "Status";
  }
  void EnableControls(bool enable) override { Enabled = enable; }
  void SetStatusText(const QString& text) override { Status = text; }
};

// Answers Yes/No boxes from a queue (Yes when it is empty) and records every
// text it was asked to show.
class ScriptedDialogs : public TDialogService {
 public:
  std::deque<bool> Answers;
  QStringList Messages;  // ShowMessage and ShowBox texts
  QStringList Questions;
  QStringList Errors;    // error dialog texts

  void ShowMessage(const QString& text) override { Messages << text; }
  bool AskYesNo(const QString& text, const QString&, TIcon) override {
    Questions << text;
    if (Answers.empty()) return true;
    const bool a = Answers.front();
    Answers.pop_front();
    return a;
  }
  void ShowBox(const QString& text, const QString&, TIcon) override { Messages << text; }
  std::optional<QString> InputQuery(const QString&, const QString&, const QString&) override {
    return std::nullopt;
  }
  void ShowErrorDialog(const QString& text) override { Errors << text; }
};

// An encoder seam announcing a chosen format, with a real save file written
// the way the encoding engine writes it: through the encoded-data relay,
// which saves each block on the producer's thread and then posts it.
class TestSeam : public TEncoderSeam {
 public:
  explicit TestSeam(TSinkPort* port = nullptr) : FPort(port) {}
  TStreamFormat Format{"audio/mpeg", "44100", "128", "2"};
  bool Ogg = false;
  QString SavePath;  // empty: no save file
  int Starts = 0, Stops = 0, Closes = 0;
  TEncodedDataRelay Relay;  // what an encoder's output goes through

  bool Setup(const TBroadcastTarget& target, TStreamFormat* out, QString* mount) override {
    *out = Format;
    if (Ogg && !mount->isEmpty()) *mount = TEncoderSetup::OggMount(*mount);
    if (!SavePath.isEmpty()) {
      FLog = std::make_unique<QFile>(SavePath);
      if (!FLog->open(QIODevice::WriteOnly | QIODevice::Append)) return false;
      Relay.SetSaveFile(FLog.get());
    }
    Relay.SetPort(FPort);
    return true;
  }
  bool Start() override {
    ++Starts;
    return true;
  }
  void Stop() override {
    ++Stops;
    Relay.SetPort(nullptr);
  }
  void CloseSaveFiles() override {
    ++Closes;
    Relay.SetSaveFile(nullptr);
    FLog.reset();
  }

 private:
  TSinkPort* FPort;
  std::unique_ptr<QFile> FLog;
};

// Begins a start and waits until it has ended one way or the other: true
// when on air. A start refused by its checks returns false at once.
inline bool StartAndWait(TOnAirControl& control, int timeoutMs = 15000) {
  if (!control.StartBroadcast()) return false;
  bool finished = false, onAir = false;
  const auto link = QObject::connect(&control, &TOnAirControl::StartFinished, [&](bool ok) {
    finished = true;
    onAir = ok;
  });
  PumpUntil([&] { return finished || !control.Starting(); }, timeoutMs);
  QObject::disconnect(link);
  return finished ? onAir : control.Connected();
}
