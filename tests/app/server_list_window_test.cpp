// The list of servers as the user edits it, and what the status area says
// of a broadcast that goes to several.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include "app/station_server.h"
#include "app/server_summary.h"
#include "app/station_model.h"
#include "app/ui/dialog_servers.h"
#include "support/widget_app.h"

// Row 0 only mirrors the General page's server and cannot be edited. Enabling row 2 with no name
// must make Apply fail with an error naming that row, and leave the model unchanged.
TEST(ServerListDialog, FurtherServersAreWrittenToTheModelAndAnEnabledRowNeedsAName) {
  testenv::WidgetApp();
  TStationModel model;
  model.SetValue("Server/Server", "main.example.org");
  model.SetValue("Server3/Pin", "AB:CD");
  TDialogServers dialog(model);
  ASSERT_EQ(dialog.Rows.size(), TStationServer::kSlots);
  // The General page's server is shown, not edited here.
  EXPECT_EQ(dialog.Rows[0].Server->text(), "main.example.org");
  EXPECT_FALSE(dialog.Rows[0].Server->isEnabled());
  EXPECT_FALSE(dialog.Rows[1].Enabled->isChecked());

  TDialogServers::TRow& second = dialog.Rows[1];
  second.Enabled->setChecked(true);
  EXPECT_FALSE(dialog.Apply());
  EXPECT_TRUE(dialog.LabelError->text().contains(QStringLiteral("サーバー 2"))) << dialog.LabelError->text().toStdString();
  EXPECT_FALSE(model.Bool("Server2/Enabled")) << "nothing is written while a row is wrong";

  // The padded name is expected back trimmed as "backup.example.org".
  second.Server->setText("  backup.example.org ");
  second.Port->setValue(8010);
  second.Mount->setText("/backup");
  second.Password->setText("hackme");
  second.Tls->setChecked(true);
  second.Method->setCurrentIndex(TStationServer::MethodSource);
  dialog.Rows[2].KeepPin->setChecked(false);  // the user forgets a pinned certificate
  ASSERT_TRUE(dialog.Apply());
  // Only enabled further rows come back, so slot 2 is the only one. Clearing KeepPin on row 3 must
  // erase Server3/Pin, and the main Server/Server keeps its value.
  const QList<TStationServer> further = TStationServer::FurtherInUse(model.Values());
  ASSERT_EQ(further.size(), 1);
  EXPECT_EQ(further[0].Slot, 2);
  EXPECT_EQ(further[0].Server, "backup.example.org");
  EXPECT_EQ(further[0].Port, 8010);
  EXPECT_EQ(further[0].Mount, "/backup");
  EXPECT_EQ(further[0].Password, "hackme");
  EXPECT_TRUE(further[0].Tls);
  EXPECT_EQ(further[0].Method, TStationServer::MethodSource);
  EXPECT_TRUE(model.Text("Server3/Pin").isEmpty());
  EXPECT_EQ(model.Text("Server/Server"), "main.example.org");
}

// An empty list gives an empty line. Each status row holds the address, the state, a reason, the
// seconds until reconnect and the bytes sent. The line counts the servers on air out of all of
// them. Details numbers one line per server: 1536 * 1024 bytes shows as 1.5 MB, and a waiting
// server shows its 7-second wait and its reason indented on a line of its own.
TEST(ServerSummary, OneLineAndOneLinePerServerWithTheReasonOfAWaitingOne) {
  EXPECT_TRUE(server_summary::Line({}).isEmpty());
  const QList<TServerSet::TStatus> rows = {
      {"127.0.0.1:8000/live", "on-air", {}, 0, 1536 * 1024},
      {"[::1]:8010/backup", "reconnecting", QStringLiteral("接続を断られました"), 7, 0},
  };
  EXPECT_EQ(server_summary::Line(rows), QStringLiteral("サーバー 1/2 放送中"));
  EXPECT_EQ(server_summary::Details(rows),
            QStringLiteral("1. 127.0.0.1:8000/live — 放送中 (1.5 MB)\n"
                           "2. [::1]:8010/backup — 再接続まで 7 秒 (0 bytes)\n    接続を断られました"));
}
