/*
 * Drives the relay congestion dialog against a fake relay directory or a silent listener. The
 * `Dialog` helper swaps the dialog's message lookup and message display for recorders and logs
 * every `FillServer` emission. Showing the dialog starts the fetch, so each test pumps events
 * until `Fetching()` is false before it reads the model, the status label or the button results.
 * The tests cover a full relay list, a directory that answers 503, a port with no listener, and
 * destroying the dialog while a request is still pending.
 */
#include "community/ui/dialog_jam.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include "community/fake_directory.h"
#include "community/jam_list_model.h"
#include "support/event_pump.h"
#include "support/raw_listener.h"
#include "support/test_env.h"
#include "support/widget_app.h"

namespace {

// Reads a test data file from the source tree and returns an empty array when it cannot be opened,
// so a missing fixture shows up later as a wrong row count.
QByteArray Fixture(const char* name) {
  QFile f(QStringLiteral(TAVIREL_SOURCE_DIR "/tests/community/data/%1").arg(name));
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A dialog whose messages and fills are recorded instead of shown.
struct Dialog {
  TDialogJam dialog;
  QStringList messages;
  QList<QPair<QString, int>> fills;
  explicit Dialog(const QString& host) : dialog(host) {
    // Only the key `MSG_INPUTOK` maps to the first text, and every other key maps to the second,
    // so the recorded messages show whether a relay was accepted.
    dialog.MessageText = [](const QString& key) {
      return key == "MSG_INPUTOK" ? "空いています" : "混雑しています";
    };
    dialog.ShowMessage = [this](const QString& text) { messages << text; };
    // Captures each host and port the dialog emits, so the tests can check that a refused relay
    // emits nothing.
    QObject::connect(&dialog, &TDialogJam::FillServer, [this](const QString& s, int p) {
      fills.append({s, p});
    });
  }
  QString Cell(int row, int column) const {
    return dialog.Model()->data(dialog.Model()->index(row, column), Qt::DisplayRole).toString();
  }
  void Select(int row) {
    // Clears the selection first, so a negative row leaves nothing selected rather than keeping
    // the previous row.
    dialog.ListView->selectionModel()->clearSelection();
    if (row >= 0) dialog.ListView->selectRow(row);
  }
};

}  // namespace

TEST(DialogJam, ListsEveryRelayAndTakesOnlyOfferedOnes) {
  testenv::WidgetApp();
  FakeDirectory directory;
  directory.SetRelayList(Fixture("server.dat"));
  Dialog d(directory.Host());
  EXPECT_EQ(d.dialog.windowTitle(), QStringLiteral("ねとらじ混雑検出"));
  d.dialog.show();  // showing starts the fetch
  // Waits for the fetch to finish, or fails if the pump times out first.
  ASSERT_TRUE(testenv::PumpUntil([&] { return !d.dialog.Fetching(); }, 10000));
  ASSERT_EQ(d.dialog.Model()->rowCount(), 7);
  const QStringList row0 = {"std1.ladio.example", "8000", "37", "12", "340", "45000", "|||||||"};
  for (int c = 0; c < TJamListModel::ColumnCount; ++c) EXPECT_EQ(d.Cell(0, c), row0[c]) << c;
  EXPECT_EQ(d.Cell(1, TJamListModel::ColJam), QStringLiteral("0"));
  EXPECT_EQ(d.Cell(1, TJamListModel::ColJamGraph), QString());  // Jam 0: empty bar
  EXPECT_EQ(d.Cell(2, TJamListModel::ColJamGraph), QString());  // Jam 4: none either
  EXPECT_EQ(d.dialog.Model()->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(),
            QStringLiteral("ジャムグラフ"));
  EXPECT_EQ(d.dialog.LabelStatus->text(), QStringLiteral("中継サーバー 7 台"));

  // Checks three selections in turn: no row, which must do nothing at all; a row with Jam 0, which
  // shows the refusal text; and the first row, which fills the server and shows the acceptance
  // text.
  d.Select(-1);
  d.dialog.BitAutoInputClick();  // nothing selected: nothing happens
  EXPECT_TRUE(d.messages.isEmpty());
  d.Select(1);
  d.dialog.BitAutoInputClick();  // Jam 0 refused
  EXPECT_EQ(d.messages, QStringList({"混雑しています"}));
  EXPECT_TRUE(d.fills.isEmpty());
  d.Select(0);
  // Uses a real button click instead of the handler, which also checks that the button is wired to
  // it.
  d.dialog.BitAutoInput->click();
  EXPECT_EQ(d.fills, (QList<QPair<QString, int>>{{"std1.ladio.example", 8000}}));
  EXPECT_EQ(d.messages.last(), QStringLiteral("空いています"));
  EXPECT_TRUE(d.dialog.isVisible());  // stays open until OK

  const QString shots = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) d.dialog.grab().save(shots + "/dialog_jam.png");
  d.dialog.BitOK->click();
  EXPECT_FALSE(d.dialog.isVisible());
}

TEST(DialogJam, FailedFetchLeavesTheListEmptyAndSaysSo) {
  testenv::WidgetApp();
  FakeDirectory directory;
  directory.SetStatus(503);
  // Tries the fake directory answering 503 and a loopback port reported as free, so both an HTTP
  // error and a failed connection must leave the list empty and name the host in the status.
  for (const QString& host :
       {directory.Host(), QStringLiteral("127.0.0.1:%1").arg(testenv::FreeLoopbackPort())}) {
    Dialog d(host);
    d.dialog.show();
    ASSERT_TRUE(testenv::PumpUntil([&] { return !d.dialog.Fetching(); }, 10000));
    EXPECT_EQ(d.dialog.Model()->rowCount(), 0);
    EXPECT_TRUE(d.dialog.LabelStatus->text().startsWith(
        QStringLiteral("中継サーバーの一覧を取得できませんでした（") + host))
        << d.dialog.LabelStatus->text().toStdString();
    // Selecting row 0 of an empty model selects nothing, so the handler must show no message.
    d.Select(0);
    d.dialog.BitAutoInputClick();
    EXPECT_TRUE(d.messages.isEmpty());
  }
}

// Closing while the directory has not answered: the dialog goes at once and
// nothing touches it afterwards (the sanitizer build checks the latter).
TEST(DialogJam, ClosingDuringTheFetch) {
  testenv::WidgetApp();
  // Records mode keeps the request so that `WaitForRequest` can confirm the dialog really sent it
  // before the dialog is destroyed.
  RawListener silent;  // takes the request and never answers
  ASSERT_TRUE(silent.Start(false, RawListener::TMode::Record));
  {
    Dialog d(QStringLiteral("127.0.0.1:%1").arg(silent.Port()));
    d.dialog.show();
    ASSERT_TRUE(silent.WaitForRequest(5000).has_value());
    EXPECT_TRUE(d.dialog.Fetching());
  }
  // Runs the event loop after destruction, so any late reply or timer that still reached the
  // deleted dialog would run here.
  testenv::PumpFor(100);
}
