// The station interface with the window open: what a script does over the
// session bus shows in the window at once, and what the user changes in the
// window is what the bus reports. A private bus; offline mode, so the start
// goes to the program's own relay.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/broadcast_core.h"
#include "app/on_air_control.h"
#include "app/ui/form1.h"
#include "on_air_fixture.h"
#include "support/busctl.h"
#include "support/event_pump.h"
#include "support/private_bus.h"
#include "support/test_env.h"
#include "support/widget_app.h"
#include "ui/form_general.h"
#include "ui/prop_grid.h"

namespace {

const QString kService = QStringLiteral("org.tavirel.Station");
const QString kPath = QStringLiteral("/org/tavirel/Station");

TEST(StationBusWindow, WhatAScriptDoesShowsInTheWindowAndTheOtherWayRound) {
  // The window's core finds the session bus through the environment.
  PrivateBus bus;
  ASSERT_TRUE(bus.Running());
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().toLocal8Bit());
  testenv::WidgetApp();
  QTemporaryDir home;
  qputenv("PULSE_SERVER", (home.path() + "/no-server").toLocal8Bit());  // silent capture
  const QDir prog(testenv::ProgramDir());
  ASSERT_TRUE(QFile::link(prog.filePath("encoder"), home.filePath("encoder")));
  for (const char* file : {"Messages.ini", "MountDictionary.ini"})
    ASSERT_TRUE(QFile::copy(prog.filePath(file), home.filePath(file)));

  auto window = std::make_unique<TForm1>(home.path(), std::make_unique<ScriptedDialogs>());
  window->ConfirmClose = false;
  TBroadcastCore& core = window->Core;
  core.OfflineSourcePort = static_cast<quint16>(testenv::FreeLoopbackPort());
  core.OfflinePlayPort = static_cast<quint16>(testenv::FreeLoopbackPort());
  window->show();
  ASSERT_TRUE(testenv::PumpUntil([&] { return window->PagesEmbedded(); }));
  const auto call = [&](const QString& method, const QStringList& args = {}) {
    return testenv::Busctl(bus.Address(), QStringList{"call", kService, kPath, kService, method} + args);
  };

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
  window->Shutdown();
  window.reset();
}

}  // namespace
