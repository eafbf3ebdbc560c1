// Song titles on a real Icecast 2, through the main window's metadata group:
// Icecast's /admin/metadata and the SHOUTcast-style /admin.cgi. A listener
// asking for titles (Icy-MetaData: 1) gets the bytes the program sent; the
// status page shows the title of a UTF-8 broadcast as text.
#include <gtest/gtest.h>

#include "support/event_pump.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <thread>

#include "app/broadcast_core.h"
#include "app/on_air_control.h"
#include "app/ui/form1.h"
#include "net/meta_updater.h"
#include "on_air_fixture.h"
#include "platform/sjis_text.h"
#include "support/icecast_server.h"
#include "support/widget_app.h"
#include "ui/form_advance.h"
#include "ui/form_general.h"
#include "ui/meta_data_group.h"
#include "ui/prop_grid.h"
#include "ui/radio_group.h"

namespace {

class MetaTitleIcecast : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
    auto d = std::make_unique<ScriptedDialogs>();
    dialogs = d.get();
    form = std::make_unique<TForm1>(testenv::ProgramDir(), std::move(d));
    form->ConfirmClose = false;
    TFormGeneral* g = form->FormGeneral;
    g->EditServer->setEditText("127.0.0.1");
    g->SpinPort->setValue(icecast.Port());
    g->EditPassword->setText(icecast.SourcePassword);
    meta = form->FormAdvance->GroupMeta;
    meta->SetSource(TMetaSource::Manual);  // the tick leaves the typed title alone
    // Stream bytes while on air, so that listeners get their title blocks.
    feeder.setInterval(20);
    QObject::connect(&feeder, &QTimer::timeout, [this] {
      if (form->OnAir->Connected()) form->OnAir->DeliverEncoded(QByteArray(4096, '\0'));
    });
    feeder.start();
  }
  void TearDown() override {
    feeder.stop();
    if (form->OnAir->Connected()) form->BitFinalClick();
    form->Shutdown();
  }

  void GoOnAir(int type, const QString& charset, const QString& mount) {
    form->FormGeneral->GroupRadioType->SetItemIndex(type);
    if (!charset.isEmpty()) form->FormGeneral->PropGrid2->SetValue("Charset", charset);
    form->FormGeneral->PropGrid1->SetValue("Mount", mount);
    form->BitStartClick();
    testenv::PumpUntil([&] { return !form->OnAir->Starting(); }, 15000);
    ASSERT_TRUE(form->OnAir->Connected()) << dialogs->Errors.join('\n').toStdString();
    ASSERT_TRUE(PumpUntil([&] { return icecast.SourceStatus(mount).has_value(); }));
  }

  // Waits (pumping) until an update request has run to its end.
  void WaitForUpdate() { PumpUntil([&] { return !meta->Updater()->Running(); }, 8000); }

  // A listener of `mount` that waits for a title block holding `expected`.
  bool ListenerHearsTitle(const QString& mount, const QByteArray& expected, QList<QByteArray>* heard) {
    std::atomic<bool> found{false}, done{false};
    std::thread reader([&] {
      IcecastListener listener;
      if (listener.Open(icecast.Port(), mount, 5000, true) && listener.MetaInt() > 0) {
        for (int i = 0; i < 50 && !found; ++i) {
          listener.ReadAtLeast(listener.Body().size() + listener.MetaInt(), 200);
          *heard = listener.StreamTitles();
          found = heard->contains(expected);
        }
      }
      done = true;
    });
    PumpUntil([&] { return done.load(); }, 20000);
    reader.join();
    return found;
  }

  IcecastServer icecast;
  ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TForm1> form;
  TMetaDataGroup* meta = nullptr;
  QTimer feeder;
};

QString Printable(const QList<QByteArray>& titles) {
  QStringList out;
  for (const QByteArray& t : titles) out << QString::fromLatin1(t.toHex(' '));
  return out.join(" | ");
}

}  // namespace

TEST_F(MetaTitleIcecast, TitlesReachListenersOverBothUpdatePaths) {
  const QString japanese = QStringLiteral("星の歌 ＋ A&B - ほしな");
  struct Case {
    const char* name;
    int type;          // 0 Icecast 2, 1 SHOUTcast (source on port + 1, titles by admin.cgi)
    QString charset;
    QString mount;     // where the stream lands on the server
    QByteArray bytes;  // what a listener must get
    bool statusText;   // the status page shows the title as text (UTF-8 mounts)
  } cases[] = {
      {"icecast utf-8", 0, "UTF-8", "/live", japanese.toUtf8(), true},
      {"icecast shift_jis", 0, "Shift-JIS", "/sjis", sjis::Encode(japanese), false},
      {"shoutcast utf-8", 1, "UTF-8", "/sc", japanese.toUtf8(), true},
      {"shoutcast shift_jis", 1, "Shift-JIS", "/sc", sjis::Encode(japanese), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first title goes out with the start, the next one by "手動更新".
    meta->ButtonSendMetaAuto->setChecked(true);
    meta->EditMetaData->setText(QStringLiteral("first ") + c.name);
    GoOnAir(c.type, c.charset, c.mount);
    QList<QByteArray> heard;
    EXPECT_TRUE(ListenerHearsTitle(c.mount, QByteArray("first ") + c.name, &heard)) << Printable(heard).toStdString();
    WaitForUpdate();

    meta->EditMetaData->setText(japanese);
    meta->Button2->click();
    EXPECT_TRUE(ListenerHearsTitle(c.mount, c.bytes, &heard)) << Printable(heard).toStdString();
    // The status page follows about a second later.
    if (c.statusText) {
      EXPECT_TRUE(PumpUntil([&] {
        const auto status = icecast.SourceStatus(c.mount);
        return status && status->value("title").toString() == japanese;
      }));
    }
    WaitForUpdate();
    form->BitFinalClick();
    ASSERT_TRUE(PumpUntil([&] { return !icecast.SourceStatus(c.mount).has_value(); }));
  }
  // Each server type used its own path (a title sent before the server took
  // the new source is tried again, so there may be more).
  EXPECT_GE(icecast.AccessLogCount("/admin/metadata"), 4);
  EXPECT_GE(icecast.AccessLogCount("/admin.cgi"), 4);
}

// Out of the box (no settings file) the programme name and the song title go
// out as UTF-8, which a mount declaring UTF-8 keeps: both read back from the
// server's status as the Japanese text they were.
TEST_F(MetaTitleIcecast, AFreshInstallsJapaneseNameAndTitleReadBackFromTheStatus) {
  ASSERT_FALSE(QFileInfo::exists(testenv::ProgramDir() + "/settings.ini"));
  EXPECT_EQ(form->FormGeneral->PropGrid2->Value("Charset"), "UTF-8");
  const QString name = QStringLiteral("星空ラジオ 〜深夜便〜");
  const QString title = QStringLiteral("朝の歌 - 山田");
  form->FormGeneral->PropGrid1->SetValue("Title", name);
  meta->ButtonSendMetaAuto->setChecked(true);
  meta->EditMetaData->setText(title);
  GoOnAir(0, QString(), "/live");
  const auto status = icecast.SourceStatus("/live");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->value("server_name").toString(), name);
  EXPECT_TRUE(PumpUntil([&] {
    const auto now = icecast.SourceStatus("/live");
    return now && now->value("title").toString() == title;
  })) << icecast.ErrorLog().right(600).toStdString();
  WaitForUpdate();
}

TEST_F(MetaTitleIcecast, NothingIsSentOffAirOrInOfflineMode) {
  meta->EditMetaData->setText(QStringLiteral("off air"));
  meta->Button2->click();
  PumpFor(1500);
  EXPECT_FALSE(meta->Updater()->Running());

  // Offline mode: on air to the local relay; neither the stream nor a title
  // reaches the configured server.
  form->FormGeneral->SpeedOfflineMode->setChecked(true);
  meta->ButtonSendMetaAuto->setChecked(true);
  form->FormGeneral->PropGrid1->SetValue("Mount", "/live");
  form->BitStartClick();
  testenv::PumpUntil([&] { return !form->OnAir->Starting(); }, 15000);
  ASSERT_TRUE(form->OnAir->Connected()) << dialogs->Errors.join('\n').toStdString();
  ASSERT_NE(form->Core.OfflineRelay(), nullptr);
  meta->Button2->click();
  PumpFor(1500);
  EXPECT_FALSE(icecast.SourceStatus("/live").has_value());
  EXPECT_EQ(icecast.AccessLogCount("/admin/metadata"), 0);
  EXPECT_EQ(icecast.AccessLogCount("/admin.cgi"), 0);
}
