// The main window's menu and tray items (help, version, encoder engines,
// data-flow diagram, one-line message, hand controller, update check), relief
// mode, the throughput bar's range, Qt's own dialogs in Japanese, and the
// window fitting small screens with the default and a larger font.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cerrno>
#include <cstring>

#include "app/broadcast_core.h"
#include "app/font_record.h"
#include "app/library_versions.h"
#include "app/on_air_control.h"
#include "app/ui/dialog_data_flow.h"
#include "app/ui/form1.h"
#include "app/ui/help_window.h"
#include "app/ui/info_text_dialog.h"
#include "app/ui/tavirel_application.h"
#include "app/update_check.h"
#include "audio/audio_system.h"
#include "audio/skype_receiver.h"
#include "audio/ui/dialog_controller.h"
#include "audio/ui/form_internal.h"
#include "encode/ui/dialog_acm_mp3.h"
#include "encode/ui/form_stream.h"
#include "net/title_service.h"
#include "on_air_fixture.h"
#include "support/icecast_server.h"
#include "support/raw_listener.h"
#include "ui/form_general.h"
#include "ui/prop_grid.h"

namespace {

// Scripted boxes that also answer the text input box.
class InputDialogs : public ScriptedDialogs {
 public:
  std::optional<QString> Input;
  QStringList Prompts;
  std::optional<QString> InputQuery(const QString& caption, const QString&, const QString&) override {
    Prompts << caption;
    return Input;
  }
};

class Form1Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    auto d = std::make_unique<InputDialogs>();
    dialogs = d.get();
    form = std::make_unique<TForm1>(testenv::ProgramDir(), std::move(d));
    form->ConfirmClose = false;
    form->OpenUrl = [this](const QUrl& url) {
      opened << url;
      return browserWorks;
    };
  }
  void TearDown() override {
    if (form->OnAir->Active()) form->BitFinalClick();
    form->Shutdown();
  }
  QAction* MenuItem(const char* name) { return form->menuBar()->findChild<QAction*>(QLatin1String(name)); }
  // The newest information window of the given name.
  TInfoTextDialog* InfoDialog(const char* name) {
    const auto all = form->findChildren<TInfoTextDialog*>(QLatin1String(name));
    return all.isEmpty() ? nullptr : all.last();
  }

  InputDialogs* dialogs = nullptr;
  std::unique_ptr<TForm1> form;
  QList<QUrl> opened;
  bool browserWorks = true;
};

}  // namespace

TEST_F(Form1Menus, HelpFromMenuAndTrayOpensTheShippedPageInTheBrowser) {
  for (QAction* item : {MenuItem("MenuHelpHelp"), form->MenuHelp}) {
    opened.clear();
    item->trigger();
    ASSERT_EQ(opened.size(), 1) << item->text().toStdString();
    ASSERT_TRUE(opened[0].isLocalFile());
    EXPECT_TRUE(opened[0].toLocalFile().endsWith("/help/index.html"));
    QFile page(opened[0].toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    for (const char* topic : {"放送をはじめるまで", "401", "403", "モニター", "UTF-8", "ヘルプ"})
      EXPECT_TRUE(html.contains(QString::fromUtf8(topic))) << topic;
  }
  EXPECT_TRUE(dialogs->Messages.isEmpty());
  // No browser: the page opens in the program's own window, its table of
  // contents leads within it, and a link to elsewhere still goes to the desktop.
  browserWorks = false;
  opened.clear();
  form->MenuHelp->trigger();
  EXPECT_TRUE(dialogs->Messages.isEmpty());
  auto* help = form->findChild<THelpWindow*>(QStringLiteral("WindowHelp"));
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_TRUE(help->Browser->toPlainText().contains(QStringLiteral("放送をはじめるまで")));
  emit help->Browser->anchorClicked(QUrl(QStringLiteral("#trouble")));
  EXPECT_EQ(help->Browser->source().fragment(), QStringLiteral("trouble"));
  emit help->Browser->anchorClicked(QUrl(QStringLiteral("http://127.0.0.1/")));
  EXPECT_EQ(opened.size(), 2);
  help->close();
}

TEST_F(Form1Menus, VersionFromMenuAndTrayNamesTheLibrariesWithTheirRunTimeVersions) {
  for (QAction* item : {MenuItem("V1"), form->MenuVersion}) {
    item->trigger();
    TInfoTextDialog* dialog = InfoDialog("DialogVersion");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "バージョン情報");
    const QString text = dialog->Text();
    EXPECT_TRUE(text.contains(kProgramVersionText));
    EXPECT_TRUE(text.contains(QStringLiteral("Qt  %1").arg(qVersion()))) << text.toStdString();
    for (const char* lib :
         {"libpulse", "libavcodec", "libavformat", "libswresample", "libmp3lame", "zlib", "LGPL"})
      EXPECT_TRUE(text.contains(lib)) << lib;
    if (const QString shots = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR"); !shots.isEmpty())
      dialog->grab().save(shots + "/dialog_version.png");
    dialog->close();
  }
  // Every library reports a version of its own (none left blank).
  for (const auto& e : TLibraryVersions::InUse()) {
    EXPECT_FALSE(e.Version.isEmpty()) << e.Name.toStdString();
    EXPECT_TRUE(e.Version.front().isDigit()) << e.Name.toStdString() << " " << e.Version.toStdString();
  }
}

TEST_F(Form1Menus, EncoderEnginesShowsAvailabilityLauncherProgramAndVersion) {
  MenuItem("MenuHelpEncoder")->trigger();
  TInfoTextDialog* dialog = InfoDialog("DialogEncoderEngines");
  ASSERT_NE(dialog, nullptr);
  const QString text = dialog->Text();
  // Debian's lame and oggenc behind the launchers in encoder/.
  EXPECT_TRUE(text.contains("LAME (MP3): 使用可能")) << text.toStdString();
  EXPECT_TRUE(text.contains("encoder/lame")) << text.toStdString();
  EXPECT_TRUE(text.contains("/usr/bin/lame"));
  EXPECT_TRUE(text.contains("LAME") && text.contains("3.1")) << text.toStdString();
  EXPECT_TRUE(text.contains("Ogg Vorbis: 使用可能"));
  EXPECT_TRUE(text.contains("/usr/bin/oggenc"));
  EXPECT_TRUE(text.contains("oggenc from vorbis-tools")) << text.toStdString();
  EXPECT_TRUE(text.contains("AAC: 使用可能"));
  EXPECT_TRUE(text.contains(
      QStringLiteral("ACM (MP3): %1")
          .arg(form->Core.EncoderModes.Contains(TCurrentMode::cmACM) ? "使用可能" : "使用不可")));
  EXPECT_FALSE(text.contains("バージョン: 不明")) << text.toStdString();
  if (const QString shots = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR"); !shots.isEmpty())
    dialog->grab().save(shots + "/dialog_encoder_engines.png");
}

TEST_F(Form1Menus, DataFlowDiagramFollowsTheSwitchesWhileShown) {
  MenuItem("MenuDataFlow")->trigger();
  TDialogDataFlow* flow = form->DialogDataFlow;
  ASSERT_NE(flow, nullptr);
  EXPECT_TRUE(flow->isVisible());
  EXPECT_FALSE(flow->isModal());
  EXPECT_TRUE(flow->Timer1->isActive());
  const TDataFlowState& s = flow->State();
  ASSERT_EQ(s.Sources.size(), 4);
  EXPECT_EQ(s.Sources[0].Name, "ライブ入力");
  EXPECT_FALSE(s.Encoder.On);  // off air
  ASSERT_FALSE(s.Outputs.isEmpty());
  EXPECT_EQ(s.Outputs[0].Detail, "未接続");
  ASSERT_FALSE(s.Effects.isEmpty());
  EXPECT_EQ(s.Effects[0].Name, "サブソニック");
  TChainControls& c = form->Audio->Controls();
  const bool subsonic = c.SpeedSubsonic;
  const bool mute = c.SpeedMasterMute;
  c.SpeedSubsonic = !subsonic;
  c.SpeedMasterMute = !mute;
  // The timer's next refresh shows the change.
  EXPECT_TRUE(PumpUntil([&] { return flow->State().Effects[0].On == !subsonic; }, 3000));
  EXPECT_EQ(flow->State().Master.On, mute);
  c.SpeedSubsonic = subsonic;
  c.SpeedMasterMute = mute;
  // Unmuted is not on: the call carries sound only while a call application
  // is connected, the virtual mix only while it is switched on.
  c.SpeedSkypeMute = false;
  c.SpeedVMixMute = false;
  ASSERT_TRUE(PumpUntil([&] { return flow->State().Sources[2].Detail == QStringLiteral("通話なし"); }, 3000));
  EXPECT_FALSE(flow->State().Sources[2].On);
  EXPECT_EQ(flow->State().Sources[3].Name, QStringLiteral("仮想ミックス"));
  EXPECT_FALSE(flow->State().Sources[3].On);
  EXPECT_EQ(flow->State().Sources[3].Detail, QStringLiteral("オフ"));
  TSkypeReceiver& call = form->FormInternal->Skype();
  ASSERT_TRUE(call.Activate(0)) << call.ErrorString().toStdString();
  QTcpSocket caller;
  caller.connectToHost(QHostAddress::LocalHost, call.Port());
  ASSERT_TRUE(caller.waitForConnected(3000));
  EXPECT_TRUE(PumpUntil([&] { return flow->State().Sources[2].On; }, 3000));
  EXPECT_EQ(flow->State().Sources[2].Detail, QStringLiteral("音量 ON"));
  caller.disconnectFromHost();
  EXPECT_TRUE(PumpUntil([&] { return !flow->State().Sources[2].On; }, 3000));
  call.Deactivate();
  if (const QString shots = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR"); !shots.isEmpty())
    flow->grab().save(shots + "/data_flow.png");
  // It draws boxes: the picture is not one flat colour.
  const QImage picture = flow->grab().toImage();
  EXPECT_NE(picture.pixel(picture.width() / 2, picture.height() / 2), picture.pixel(2, 2));
  // The same window again, not a second one; hidden, it stops refreshing.
  MenuItem("MenuDataFlow")->trigger();
  EXPECT_EQ(form->findChildren<TDialogDataFlow*>().size(), 1);
  flow->close();
  EXPECT_FALSE(flow->Timer1->isActive());
}

TEST_F(Form1Menus, HandControllerFromMenuAndTray) {
  for (QAction* item : {MenuItem("MenuGadgetHand"), form->MenuHandController}) {
    ASSERT_FALSE(form->DialogController->isVisible());
    item->trigger();
    EXPECT_TRUE(form->DialogController->isVisible()) << item->text().toStdString();
    form->DialogController->hide();
  }
}

TEST_F(Form1Menus, OneLineMessageBecomesTheManualTitle) {
  TTitleService* titles = form->Core.Titles;
  QAction* item = MenuItem("MenuGadgetMessage");
  EXPECT_EQ(item->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
  EXPECT_EQ(item->shortcutContext(), Qt::ApplicationShortcut);
  // Cancelled: nothing changes.
  const TMetaSource before = titles->Source();
  dialogs->Input.reset();
  item->trigger();
  EXPECT_EQ(dialogs->Prompts.size(), 1);
  EXPECT_EQ(titles->Source(), before);
  // A pasted line break does not reach the title.
  dialogs->Input = QStringLiteral("  こんばんは\r\n次は22時から  ");
  item->trigger();
  EXPECT_EQ(titles->Source(), TMetaSource::Manual);
  EXPECT_EQ(titles->Title(), "こんばんは 次は22時から");
  // The refresh keeps it (the source is manual now).
  titles->Tick();
  EXPECT_EQ(titles->Title(), "こんばんは 次は22時から");
}

TEST_F(Form1Menus, OnAirTheMessageReachesTheServerAndTheThroughputBarFitsTheBitrate) {
  IcecastServer icecast;
  ASSERT_TRUE(icecast.Start()) << icecast.Error().toStdString();
  TFormGeneral* g = form->FormGeneral;
  g->EditServer->setEditText("127.0.0.1");
  g->SpinPort->setValue(icecast.Port());
  g->EditPassword->setText(icecast.SourcePassword);
  g->PropGrid2->SetValue("Charset", "UTF-8");
  g->PropGrid1->SetValue("Mount", "/live");
  form->FormStream->EncType1->setChecked(true);
  form->FormStream->SpeedLame->click();
  form->FormStream->EncodeBrate->setCurrentText("64");
  form->BitStartClick();
  PumpUntil([&] { return !form->OnAir->Starting(); }, 15000);
  ASSERT_TRUE(form->OnAir->Connected()) << dialogs->Errors.join('\n').toStdString();
  ASSERT_TRUE(icecast.WaitForSource("/live"));
  EXPECT_EQ(form->OnAir->StreamKbps(), 64);
  EXPECT_EQ(form->ProgressBar2->maximum(), 64 * 1000 / 8 * 2);

  // Sent with the shortcut, from the window that has the focus. Kept within
  // the offscreen platform's small screen: it did not activate the window at
  // the default size made for a 1366x768 screen.
  form->resize(760, 540);
  form->show();
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  dialogs->Input = QStringLiteral("ただいま休憩中");
  QTest::keyClick(form.get(), Qt::Key_M, Qt::ControlModifier);
  ASSERT_EQ(dialogs->Prompts.size(), 1);
  EXPECT_TRUE(PumpUntil(
      [&] {
        const auto status = icecast.SourceStatus("/live");
        return status && status->value("title").toString() == QStringLiteral("ただいま休憩中");
      },
      10000))
      << icecast.SourceStatus("/live").value_or(QJsonObject()).value("title").toString().toStdString();

  // A second's worth of real bytes lands on the bar inside its range.
  ASSERT_TRUE(PumpUntil([&] { return form->ProgressBar2->value() > 0; }, 5000));
  EXPECT_LE(form->ProgressBar2->value(), form->ProgressBar2->maximum());
}

TEST_F(Form1Menus, TrayIconShowsWhenTheTrayComesLateAndItsStopFollowsTheBroadcast) {
  // Off air there is nothing to end.
  EXPECT_FALSE(form->MenuEnd->isEnabled());
  EXPECT_TRUE(form->MenuStart->isEnabled());
  // A desktop whose tray comes up after the program: the icon waits for it.
  bool tray = false;
  form->TrayAvailable = [&] { return tray; };
  form->TrayIcon1->hide();
  form->ShowTrayWhenAvailable();
  EXPECT_FALSE(form->TrayIcon1->isVisible());
  EXPECT_TRUE(form->TrayWatch->isActive());
  tray = true;
  form->ShowTrayWhenAvailable();  // as the watch's next tick does
  EXPECT_TRUE(form->TrayIcon1->isVisible());
  EXPECT_FALSE(form->TrayWatch->isActive());

  RawListener server;
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start());
  form->FormGeneral->EditServer->setEditText("127.0.0.1");
  form->FormGeneral->SpinPort->setValue(server.Port());
  form->FormGeneral->PropGrid1->SetValue("Mount", "/live");
  form->MenuStart->trigger();
  ASSERT_TRUE(PumpUntil([&] { return form->OnAir->Connected(); }, 15000))
      << dialogs->Errors.join('\n').toStdString();
  EXPECT_TRUE(form->MenuEnd->isEnabled());
  EXPECT_FALSE(form->MenuStart->isEnabled());
  form->MenuEnd->trigger();
  ASSERT_TRUE(PumpUntil([&] { return !form->OnAir->Active(); }));
  EXPECT_FALSE(form->MenuEnd->isEnabled());
  EXPECT_TRUE(form->MenuStart->isEnabled());
}

TEST_F(Form1Menus, TheACMCodecSwitchIsDisabledAndSaysWhy) {
  QPushButton* change = form->FormStream->ButtonACMChange;
  // Unlocking the Stream page after a broadcast does not bring it back.
  for (bool enable : {false, true}) {
    form->EnableControls(enable);
    EXPECT_FALSE(change->isEnabled()) << enable;
  }
  EXPECT_TRUE(change->toolTip().contains("切り替えるものはありません")) << change->toolTip().toStdString();
  EXPECT_FALSE(change->toolTip().contains("レジストリ"));
}

TEST(Form1ThroughputRange, TwiceTheStreamRateInBytes) {
  struct Case {
    int kbps, max;
  } cases[] = {{0, 32000}, {24, 6000}, {128, 32000}, {320, 80000}};
  for (const Case& c : cases) EXPECT_EQ(TForm1::ThroughputRange(c.kbps), c.max) << c.kbps;
}

TEST_F(Form1Menus, AFailedUpdateCheckIsReportedOnlyWhenAskedFor) {
  // A loopback port nobody listens on: the check fails at once.
  const QUrl closed(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(testenv::FreeLoopbackPort()));
  qputenv("TAVIREL_UPDATE_URL", closed.toString().toUtf8());
  ASSERT_EQ(TUpdateChecker::VersionUrl(), closed);
  // The automatic check stays silent.
  PumpUntil([&] { return !form->Core.UpdateChecker->Running(); });
  form->StartUpdateCheck(false);
  PumpUntil([&] { return !form->Core.UpdateChecker->Running(); });
  PumpFor(50);
  EXPECT_TRUE(dialogs->Messages.isEmpty());
  MenuItem("MenuHelpUpdate")->trigger();
  ASSERT_TRUE(PumpUntil([&] { return !dialogs->Messages.isEmpty(); }));
  qunsetenv("TAVIREL_UPDATE_URL");
  EXPECT_TRUE(dialogs->Messages[0].startsWith("バージョンアップの確認ができませんでした。"));
  EXPECT_TRUE(dialogs->Messages[0].contains("理由: ")) << dialogs->Messages[0].toStdString();
}

TEST_F(Form1Menus, ReliefModeRefusedStaysUpAndSaysWhy) {
  QList<int> asked;
  form->SetProcessPriority = [&](int nice) {
    asked << nice;
    return nice < 0 ? EPERM : 0;  // an ordinary user: raising is refused
  };
  form->SpeedRelief->click();
  EXPECT_FALSE(form->SpeedRelief->isChecked());
  ASSERT_EQ(dialogs->Messages.size(), 1);
  EXPECT_TRUE(dialogs->Messages[0].contains("リリーフモードに切り替えられませんでした"));
  EXPECT_TRUE(dialogs->Messages[0].contains(QString::fromLocal8Bit(std::strerror(EPERM))));
  // Nothing was raised, so shutdown has nothing to return.
  form->Shutdown();
  EXPECT_EQ(asked, QList<int>{-10});
}

TEST_F(Form1Menus, ReliefModeRaisesAndReturnsToThePriorityItStartedWith) {
  if (geteuid() != 0) GTEST_SKIP() << "raising the priority needs root here";
  const int original = getpriority(PRIO_PROCESS, 0);
  // Started under `nice 5`: relief raises to -10, switching it off and the
  // shutdown return to 5, not to 0. The real calls: root may raise.
  ASSERT_EQ(setpriority(PRIO_PROCESS, 0, 5), 0);
  form->SpeedRelief->click();
  EXPECT_TRUE(form->SpeedRelief->isChecked());
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), -10);
  form->SpeedRelief->click();
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 5);
  form->SpeedRelief->click();
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), -10);
  EXPECT_TRUE(dialogs->Messages.isEmpty());
  form->Shutdown();
  EXPECT_EQ(getpriority(PRIO_PROCESS, 0), 5);
  setpriority(PRIO_PROCESS, 0, original);
}

TEST(QtDialogsInJapanese, StandardButtonsAreTranslated) {
  QApplication& app = testenv::WidgetApp();
  ASSERT_TRUE(TTavirelApplication::InstallQtTranslations(app));
  QMessageBox box(QMessageBox::Question, "t", "t", QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  EXPECT_EQ(box.button(QMessageBox::Yes)->text(), "はい(&Y)");
  EXPECT_EQ(box.button(QMessageBox::No)->text(), "いいえ(&N)");
  EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), "キャンセル");
}

TEST_F(Form1Menus, WindowFitsSmallScreensWithDefaultAndLargerFont) {
  // The client area left on a screen by a 40 px panel and a 16x38 frame.
  const QSize screens[] = {QSize(1366 - 16, 768 - 40 - 38), QSize(1280 - 16, 720 - 40 - 38)};
  const QString shots = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
  const QFont original = QApplication::font();
  for (int points : {0, 12}) {
    SCOPED_TRACE(points);
    if (points) {
      TFontRecord record;
      record.name = original.family();
      record.size = points;
      form->ApplyFontText(record.ToText());
    }
    form->show();
    PumpUntil([&] { return form->PagesEmbedded(); });
    const QSize minimum = form->minimumSizeHint().expandedTo(form->minimumSize());
    for (const QSize& room : screens) {
      EXPECT_LE(minimum.width(), room.width()) << minimum.width() << "x" << minimum.height();
      EXPECT_LE(minimum.height(), room.height()) << minimum.width() << "x" << minimum.height();
      form->resize(room);
      PumpFor(20);
      EXPECT_EQ(form->size(), room);
      // Every side-list item shows in full.
      EXPECT_GE(form->AdvPolyList1->viewport()->width(), form->AdvPolyList1->sizeHintForColumn(0));
      // The bottom row and the buttons stay inside the window; the pages scroll.
      for (QWidget* w :
           {static_cast<QWidget*>(form->BitStart), static_cast<QWidget*>(form->BitFloat),
            static_cast<QWidget*>(form->DevReloadButton), static_cast<QWidget*>(form->SpeedRelief)}) {
        const QRect r(w->mapTo(form.get(), QPoint(0, 0)), w->size());
        EXPECT_TRUE(form->rect().contains(r)) << w->metaObject()->className();
      }
      // At 1366x768 with the default font the General page shows whole: the
      // master volume and the wizard button need no scrolling.
      if (points == 0 && room.width() == 1350) {
        form->AdvPolyList1->setCurrentRow(0);
        PumpFor(20);
        EXPECT_EQ(form->PageScrolls[0]->verticalScrollBar()->maximum(), 0);
        for (QWidget* w : {static_cast<QWidget*>(form->FormGeneral->MasterVolumeTrack),
                           static_cast<QWidget*>(form->FormGeneral->BitWizard)}) {
          const QRect r(w->mapTo(form.get(), QPoint(0, 0)), w->size());
          EXPECT_TRUE(form->rect().contains(r)) << w->metaObject()->className();
        }
      }
      for (int page = 0; page < form->PageControl1->count(); ++page) {
        form->PageControl1->setCurrentIndex(page);
        PumpFor(5);
        QScrollArea* scroll = form->PageScrolls[page];
        const int need = form->FormPanels[page]->minimumSizeHint().height();
        // A page taller than the view can be scrolled to its end.
        if (need > scroll->viewport()->height()) {
          EXPECT_GE(scroll->verticalScrollBar()->maximum(), need - scroll->viewport()->height()) << page;
        }
      }
      if (!shots.isEmpty()) {
        form->AdvPolyList1->setCurrentRow(0);
        form->PageControl1->setCurrentIndex(0);
        PumpFor(20);
        form->grab().save(QStringLiteral("%1/main_window_%2x%3%4.png")
                              .arg(shots)
                              .arg(room.width() == 1350 ? 1366 : 1280)
                              .arg(room.width() == 1350 ? 768 : 720)
                              .arg(points ? QStringLiteral("_font%1pt").arg(points) : QString()));
      }
    }
  }
  QApplication::setFont(original);
}

// Each page keeps its own scroll position: a page opens where it was left,
// not where the page before it was scrolled to.
TEST_F(Form1Menus, EachPageKeepsItsOwnScrollPosition) {
  form->show();
  ASSERT_TRUE(PumpUntil([&] { return form->PagesEmbedded(); }));
  form->resize(700, 420);  // small enough for every page to scroll
  PumpFor(20);
  QList<int> scrolled;
  for (int page = 0; page < form->PageControl1->count(); ++page) {
    form->AdvPolyList1->setCurrentRow(page);
    PumpFor(5);
    QScrollBar* bar = form->PageScrolls[page]->verticalScrollBar();
    bar->setValue(bar->maximum() * (page % 3) / 2);
    scrolled << bar->value();
  }
  EXPECT_GT(*std::max_element(scrolled.begin(), scrolled.end()), 0) << "no page scrolled at all";
  for (int page = form->PageControl1->count() - 1; page >= 0; --page) {
    form->AdvPolyList1->setCurrentRow(page);
    PumpFor(5);
    EXPECT_EQ(form->PageScrolls[page]->verticalScrollBar()->value(), scrolled[page]) << page;
  }
}

TEST_F(Form1Menus, APlaceFromALargerScreenIsBroughtOntoThisOne) {
  const QRect area = form->screen()->availableGeometry();
  form->setGeometry(area.right() + 500, area.bottom() + 300, area.width() * 2, area.height() * 2);
  form->FitOnScreen();
  const QSize minimum = form->minimumSizeHint();
  // As large as the screen allows with the assumed frame, never below the minimum.
  EXPECT_EQ(form->size(), minimum.expandedTo(area.size() - QSize(16, 38)));
  // Its top-left corner (and so its title bar) is on the screen.
  EXPECT_TRUE(area.contains(form->geometry().topLeft()))
      << form->geometry().x() << "," << form->geometry().y();
}
