// The station interface with the window open: what a script does over the
// session bus shows in the window at once, and what the user changes in the
// window is what the bus reports. A private bus; offline mode, so the start
// goes to the program's own relay.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/broadcast_core.h"
#include "app/on_air_control.h"
#include "app/status_timers.h"
#include "app/ui/form1.h"
#include "on_air_fixture.h"
#include "support/busctl.h"
#include "support/event_pump.h"
#include "support/private_bus.h"
#include "support/test_env.h"
#include "support/widget_app.h"
#include "ui/form_general.h"
#include "ui/prop_grid.h"
#include "ui/schedule_group.h"
#include "ui/silence_group.h"

namespace {

const QString kService = QStringLiteral("org.tavirel.Station");
const QString kPath = QStringLiteral("/org/tavirel/Station");

// Hears the station's signals and property changes as another program on the bus would.
class SilenceCatcher : public QObject {
  Q_OBJECT
 public:
  QList<int> detected;
  QList<bool> silent;  // every Silent in a PropertiesChanged
 public slots:
  void SilenceDetected(int seconds) { detected << seconds; }
  void PropertiesChanged(const QString&, const QVariantMap& changed, const QStringList&) {
    if (changed.contains(QStringLiteral("Silent")))
      silent << changed.value(QStringLiteral("Silent")).toBool();
  }
};

// The window of a program home with the built encoders, on a private bus,
// capturing silence (no sound server); offline mode sends a start to the
// program's own relay. Qt keeps one session bus connection per process, so
// each test runs in a process of its own (as ctest runs them).
class WindowOnBus {
 public:
  WindowOnBus() {
    // The window's core finds the session bus through the environment.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toLocal8Bit());
    testenv::WidgetApp();
    qputenv("PULSE_SERVER", (home.path() + "/no-server").toLocal8Bit());  // silent capture
    const QDir prog(testenv::ProgramDir());
    ok = QFile::link(prog.filePath("encoder"), home.filePath("encoder"));
    for (const char* file : {"Messages.ini", "MountDictionary.ini"})
      ok = ok && QFile::copy(prog.filePath(file), home.filePath(file));
    window = std::make_unique<TForm1>(home.path(), std::make_unique<ScriptedDialogs>());
    window->ConfirmClose = false;
    window->Core.OfflineSourcePort = static_cast<quint16>(testenv::FreeLoopbackPort());
    window->Core.OfflinePlayPort = static_cast<quint16>(testenv::FreeLoopbackPort());
    window->show();
    ok = ok && bus.Running() && testenv::PumpUntil([&] { return window->PagesEmbedded(); });
  }
  ~WindowOnBus() {
    if (window) window->Shutdown();
    window.reset();
  }
  testenv::BusctlResult Call(const QString& method, const QStringList& args = {}) {
    return testenv::Busctl(bus.Address(), QStringList{"call", kService, kPath, kService, method} + args);
  }
  testenv::BusctlResult Property(const QString& name) {
    return testenv::Busctl(bus.Address(), {"get-property", kService, kPath, kService, name});
  }

  PrivateBus bus;
  QTemporaryDir home;
  std::unique_ptr<TForm1> window;
  bool ok = false;
};

TEST(StationBusWindow, WhatAScriptDoesShowsInTheWindowAndTheOtherWayRound) {
  WindowOnBus w;
  ASSERT_TRUE(w.ok);
  TForm1* window = w.window.get();
  TBroadcastCore& core = window->Core;
  PrivateBus& bus = w.bus;
  const auto call = [&](const QString& method, const QStringList& args = {}) { return w.Call(method, args); };

  // Offline mode and a setting, set by the script, show in the window.
  const auto offline =
      testenv::Busctl(bus.Address(), {"set-property", kService, kPath, kService, "Offline", "b", "true"});
  ASSERT_EQ(offline.exitCode, 0) << offline.err.toStdString();
  EXPECT_TRUE(window->FormGeneral->SpeedOfflineMode->isChecked());
  EXPECT_EQ(call("Set", {"sv", "Program/Title", "s", "バスから"}).out, "b true");
  EXPECT_EQ(window->FormGeneral->PropGrid1->Value("Title"), QStringLiteral("バスから"));

  // What the user types is what the bus reports.
  window->FormGeneral->PropGrid1->SetValue(QStringLiteral("Genre"), QStringLiteral("ジャズ"));
  EXPECT_EQ(call("Get", {"s", "Program/Genre"}).out, QStringLiteral("v s \"ジャズ\""));

  // A start over the bus is a start in the window.
  ASSERT_TRUE(window->BitStart->isEnabled());
  ASSERT_EQ(call("Start").exitCode, 0);
  ASSERT_TRUE(testenv::PumpUntil([&] { return core.OnAir->Connected(); }, 15000));
  EXPECT_FALSE(window->BitStart->isEnabled());
  EXPECT_TRUE(window->BitFinal->isEnabled());
  EXPECT_EQ(testenv::Busctl(bus.Address(), {"get-property", kService, kPath, kService, "State"}).out,
            "s \"on-air\"");

  ASSERT_EQ(call("Stop").exitCode, 0);
  ASSERT_TRUE(testenv::PumpUntil([&] { return !core.OnAir->Active(); }, 10000));
  EXPECT_TRUE(window->BitStart->isEnabled());
}

TEST(StationBusWindow, DeadAirIsToldOnTheBusInTheTrayAndByATone) {
  WindowOnBus w;
  ASSERT_TRUE(w.ok);
  TForm1& window = *w.window;
  QStringList balloons;
  int tones = 0;
  window.ShowBalloon = [&](const QString& title, const QString& text) { balloons << title + "|" + text; };
  window.PlayWarningSound = [&] { ++tones; };
  SilenceCatcher catcher;
  {
    QDBusConnection watcher = QDBusConnection::connectToBus(w.bus.Address(), "silence-watcher");
    ASSERT_TRUE(
        watcher.connect(kService, kPath, kService, "SilenceDetected", &catcher, SLOT(SilenceDetected(int))));
    ASSERT_TRUE(watcher.connect(kService, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                &catcher, SLOT(PropertiesChanged(QString, QVariantMap, QStringList))));
  }

  // The dead-air settings a script sets are the Advance page's controls, and
  // the other way round; so is the end of the player's list.
  TSilenceGroup* group = window.FormAdvance->GroupSilence;
  EXPECT_EQ(w.Call("Set", {"sv", "Silence/Seconds", "i", "1"}).out, "b true");
  EXPECT_EQ(group->SpinSeconds->value(), 1);
  group->SpinThreshold->setValue(-40);
  EXPECT_EQ(w.Call("Get", {"s", "Silence/Threshold"}).out, "v i -40");
  window.FormAdvance->GroupSchedule->CheckStopAtListEnd->setChecked(true);
  EXPECT_EQ(w.Call("Get", {"s", "InternalSettings/StopAtListEnd"}).out, "v b true");
  ASSERT_TRUE(group->CheckWarn->isChecked());
  EXPECT_EQ(w.Property("Silent").out, "b false");

  const auto offline =
      testenv::Busctl(w.bus.Address(), {"set-property", kService, kPath, kService, "Offline", "b", "true"});
  ASSERT_EQ(offline.exitCode, 0) << offline.err.toStdString();
  ASSERT_EQ(w.Call("Start").exitCode, 0);
  ASSERT_TRUE(testenv::PumpUntil([&] { return window.Core.OnAir->Connected(); }, 15000));
  // Nothing but silence comes from the capture: after a second on air it is dead air.
  ASSERT_TRUE(testenv::PumpUntil([&] { return !catcher.detected.isEmpty(); }, 10000));
  testenv::PumpFor(100);
  const QString warning = QStringLiteral("無音が 1 秒続いています（-40 dBFS 未満）");
  EXPECT_EQ(catcher.detected, QList<int>{1});
  EXPECT_EQ(catcher.silent, QList<bool>{true});
  EXPECT_EQ(w.Property("Silent").out, "b true");
  EXPECT_EQ(balloons, QStringList{QStringLiteral("無音の警告|") + warning});
  EXPECT_EQ(tones, 1);
  EXPECT_TRUE(window.Core.StatusTimers->StatusText().contains(warning))
      << window.Core.StatusTimers->StatusText().toStdString();
  EXPECT_TRUE(window.Core.OnAir->Connected()) << "only a warning was chosen";

  // A new broadcast ends the old spell; without the warning chosen its
  // silence reaches the bus but neither the tray nor the speakers.
  group->CheckWarn->setChecked(false);
  EXPECT_EQ(w.Call("Get", {"s", "Silence/Warn"}).out, "v b false");
  ASSERT_EQ(w.Call("Stop").exitCode, 0);
  ASSERT_TRUE(testenv::PumpUntil([&] { return !window.Core.OnAir->Active(); }, 10000));
  ASSERT_EQ(w.Call("Start").exitCode, 0);
  ASSERT_TRUE(testenv::PumpUntil([&] { return catcher.detected.size() == 2; }, 15000));
  testenv::PumpFor(100);
  EXPECT_EQ(catcher.silent, (QList<bool>{true, false, true}));
  EXPECT_EQ(balloons.size(), 1);
  EXPECT_EQ(tones, 1);
  ASSERT_EQ(w.Call("Stop").exitCode, 0);
  ASSERT_TRUE(testenv::PumpUntil([&] { return !window.Core.OnAir->Active(); }, 10000));
  QDBusConnection::disconnectFromBus("silence-watcher");
}

}  // namespace

#include "station_bus_window_test.moc"
