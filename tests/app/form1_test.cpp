// The main window: the delayed start-up, floating pages, the pads' hot keys,
// what the buttons, tray menu and General page show and allow on air and
// after, the sink wired to the socket, and the Japanese captions fitting
// their controls.
#include "app/ui/form1.h"

#include <gtest/gtest.h>

#include "support/event_pump.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <stdexcept>
#include <vector>

#include "app/on_air_control.h"
#include "app/startup_listener.h"
#include "app/ui/floating_page.h"
#include "app/ui/loading_window.h"
#include "app/status_timers.h"
#include "audio/sound_pad_keys.h"
#include "on_air_fixture.h"
#include "support/raw_listener.h"
#include "support/widget_app.h"
#include "audio/ui/form_tool.h"
#include "encode/ui/form_stream.h"
#include "ui/dialog_wizard.h"
#include "ui/form_advance.h"
#include "ui/form_general.h"
#include "ui/meta_data_group.h"
#include "ui/prop_grid.h"
#include "ui/radio_group.h"

namespace {

// Windows side by side in one picture, each with a thin border (for the
// screenshots folder; the offscreen platform draws no window frames).
void SaveScreenShot(const QString& path, const QList<QWidget*>& windows) {
  // The picture is as wide as every window plus a gap before, between and after them, and as tall
  // as the tallest window plus a gap above and below. For two windows of 400x300 and 200x100 that
  // gives 16+400+16+200+16 = 648 by max(332, 132) = 332.
  const int gap = 16;
  QSize all(gap, 0);
  // The width starts at one gap and grows by each window's width and a gap. The height keeps the
  // largest of each window's height plus two gaps.
  for (QWidget* w : windows) all = QSize(all.width() + w->width() + gap, std::max(all.height(), w->height() + 2 * gap));
  QImage image(all, QImage::Format_RGB32);
  image.fill(QColor(64, 64, 64));
  QPainter painter(&image);
  int x = gap;
  for (QWidget* w : windows) {
    // grab() renders the widget itself, so the picture shows its contents without a frame. Each
    // window sits one gap below the top edge.
    painter.drawPixmap(x, gap, w->grab());
    painter.setPen(Qt::black);
    // The rectangle runs from one pixel before the window to one pixel past it, so the border lies
    // just outside the grabbed pixels.
    painter.drawRect(x - 1, gap - 1, w->width() + 1, w->height() + 1);
    x += w->width() + gap;
  }
  // Painting is ended before the image is written, so the file holds everything drawn.
  painter.end();
  image.save(path);
}

// Each test gets a fresh main window on the program directory, with scripted dialogs that record
// errors and messages instead of showing them.
class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    testenv::WidgetApp();
    // The form takes ownership of the dialogs. The raw pointer kept here stays valid only as long
    // as the form lives.
    auto d = std::make_unique<ScriptedDialogs>();
    dialogs = d.get();
    form = std::make_unique<TForm1>(testenv::ProgramDir(), std::move(d));
    form->ConfirmClose = false;
  }
  // Shows the window and waits for the delayed start-up to finish.
  void ShowAndStart() {
    form->show();
    // The test stops here if the second start-up phase never embeds the pages.
    ASSERT_TRUE(PumpUntil([&] { return form->PagesEmbedded(); }));
  }
  ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TForm1> form;
};

TEST_F(Form1Test, DelayedStartUpEmbedsThePagesThenStartsTheTimers) {
  // The spy counts Showed emissions, so the test can check the signal comes once, only after the
  // second phase.
  QSignalSpy showed(form.get(), &TForm1::Showed);
  const QList<QWidget*> pages = {form->FormGeneral, form->FormAdvance, form->FormStream,
                                 form->FormInternal, form->FormEffect, form->FormSound,
                                 form->FormGraph,   form->FormMonitor, form->FormTool};
  form->show();
  // Shown, but the second phase has not run: no page in its tab, no periodic timer.
  EXPECT_FALSE(form->PagesEmbedded());
  // The pages list follows the tab order, so page i belongs in FormPanels[i]. A negative indexOf
  // means it is not in that panel's layout yet.
  for (int tab = 0; tab < pages.size(); ++tab) EXPECT_LT(form->FormPanels[tab]->layout()->indexOf(pages[tab]), 0);
  EXPECT_FALSE(form->FormGeneral->isVisible());
  EXPECT_FALSE(form->Timer1->isActive());
  EXPECT_FALSE(form->StatusTimers->Timer6->isActive());
  EXPECT_FALSE(form->FormAdvance->GroupMeta->Timer1->isActive());

  // The loading window exists only while the second phase runs and is gone when Showed fires. A
  // zero-interval timer therefore checks for it on every pass of the event loop.
  bool loadingSeen = false;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] { loadingSeen |= form->findChild<TLoadingWindow*>() != nullptr; });
  watch.start(0);
  ASSERT_TRUE(PumpUntil([&] { return showed.count() > 0; }));
  watch.stop();
  EXPECT_TRUE(loadingSeen);
  EXPECT_EQ(form->findChild<TLoadingWindow*>(), nullptr);
  for (int tab = 0; tab < pages.size(); ++tab) EXPECT_GE(form->FormPanels[tab]->layout()->indexOf(pages[tab]), 0);
  EXPECT_TRUE(form->FormGeneral->isVisible());
  EXPECT_EQ(form->PageControl1->currentIndex(), 0);
  EXPECT_EQ(form->AdvPolyList1->currentRow(), 0);
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_TRUE(form->StatusTimers->Timer6->isActive());
  EXPECT_TRUE(form->StatusTimers->Timer8->isActive());
  EXPECT_TRUE(form->FormAdvance->GroupMeta->Timer1->isActive());
  // Start-up leaves the dummy TCP server inactive, whether or not the window was shown.
  EXPECT_FALSE(form->IdTCPDummyServer->Active());
  // Pumping 50 ms more checks that Showed is not emitted a second time.
  PumpFor(50);
  EXPECT_EQ(showed.count(), 1);
}

// The delayed start-up runs from the event loop even though show() is never called.
TEST_F(Form1Test, AWindowNeverShownStillStartsUp) {
  ASSERT_TRUE(PumpUntil([&] { return form->PagesEmbedded(); }));
  EXPECT_TRUE(form->Timer1->isActive());
  EXPECT_FALSE(form->IdTCPDummyServer->Active());
}

TEST_F(Form1Test, FloatingPageGoesBackToItsTabWhenClosed) {
  ShowAndStart();
  form->BitFloatClick();
  TFloatingPage* floating = form->FloatingPage(0);
  ASSERT_NE(floating, nullptr);
  EXPECT_TRUE(floating->isVisible());
  EXPECT_EQ(form->FormGeneral->window(), floating);
  EXPECT_EQ(floating->windowTitle(), QStringLiteral("ジェネラル"));
  // expandedTo takes the larger value in each dimension, so a size hint of 600x300 would make the
  // window 600x370.
  EXPECT_EQ(floating->size(), QSize(515, 370).expandedTo(form->FormGeneral->minimumSizeHint()));
  // The floating window is centred on the main window's frame, with 2 pixels of Manhattan distance
  // allowed for rounding.
  EXPECT_LE((floating->geometry().center() - form->frameGeometry().center()).manhattanLength(), 2);
  EXPECT_TRUE(form->FormPanelCaptions[0]->isVisible());
  EXPECT_EQ(form->FormPanelCaptions[0]->text(), QStringLiteral("フロート中です"));

  // Screenshots are written only when the environment names a folder for them.
  const QString shots = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) SaveScreenShot(shots + "/floating_page.png", {form.get(), floating});

  // The page works while it floats: it is the page the broadcast reads.
  form->FormGeneral->EditServer->setEditText("127.0.0.9");
  EXPECT_EQ(form->ReadProgram().Server, "127.0.0.9");

  floating->close();
  // The page comes back only once events have been processed, so the test pumps until the floating
  // window is gone.
  ASSERT_TRUE(PumpUntil([&] { return form->FloatingPage(0) == nullptr; }));
  EXPECT_EQ(form->FormGeneral->window(), form.get());
  EXPECT_TRUE(form->FormPanels[0]->isAncestorOf(form->FormGeneral));
  EXPECT_TRUE(form->FormGeneral->isVisible());
  EXPECT_FALSE(form->FormPanelCaptions[0]->isVisible());
  form->FormGeneral->EditServer->setEditText("127.0.0.10");
  EXPECT_EQ(form->ReadProgram().Server, "127.0.0.10");

  // It can float again, and comes back when the window goes away with it floating.
  form->BitFloatClick();
  ASSERT_NE(form->FloatingPage(0), nullptr);
  // Shutdown puts a floating page back at once; the checks right after it need no pumping.
  form->Shutdown();
  EXPECT_EQ(form->FloatingPage(0), nullptr);
  EXPECT_TRUE(form->FormPanels[0]->isAncestorOf(form->FormGeneral));
}

TEST_F(Form1Test, FloatGivenAgainBringsThePageBackAndInternalCountsAsShowingWhileFloating) {
  ShowAndStart();
  // Row 3 of the side list is the Internal page, matching index 3 of FormPanels.
  form->AdvPolyList1->setCurrentRow(3);
  form->BitFloatClick();
  ASSERT_NE(form->FloatingPage(3), nullptr);
  // The page's own size, or its minimum where that is larger.
  EXPECT_EQ(form->FloatingPage(3)->size(), QSize(515, 370).expandedTo(form->FormInternal->minimumSizeHint()));
  EXPECT_EQ(form->FloatingPage(3)->windowTitle(), QStringLiteral("インターナル"));
  form->AdvPolyList1->setCurrentRow(0);
  // Internal counts as showing while it floats, even with the side list on another row.
  EXPECT_TRUE(form->SinkState.InternalShowing);  // it shows in its own window
  form->AdvPolyList1->setCurrentRow(3);
  // A second float click on the same row docks the page again instead of opening another window.
  form->BitFloatClick();
  EXPECT_EQ(form->FloatingPage(3), nullptr);
  EXPECT_TRUE(form->FormInternal->isVisible());
  form->AdvPolyList1->setCurrentRow(0);
  EXPECT_FALSE(form->SinkState.InternalShowing);
}

// Ten pads with hot keys as a table: two share Q, one needs Shift, one fails.
class FakePads : public TSoundPadKeys {
 public:
  bool enabled = true;
  // Pads 7 to 10 are missing from the map, so HotKey gives them 0. Pad 4's entry folds Shift into
  // the key code. Pads 5 and 6 share R, and pads 1 and 3 share Q.
  QMap<int, int> keys{{1, Qt::Key_Q}, {2, Qt::Key_W}, {3, Qt::Key_Q}, {4, int(Qt::ShiftModifier | Qt::Key_E)},
                      {5, Qt::Key_R}, {6, Qt::Key_R}};
  std::vector<int> played;  // not a QList: two empty ones compare by memcmp on null pointers
  bool HotKeysEnabled() const override { return enabled; }
  int HotKey(int pad) const override { return keys.value(pad, 0); }
  void PlayClick(int pad) override {
    // Pad 5 throws, so the R case checks that the window carries on to pad 6 and plays only {6}.
    if (pad == 5) throw std::runtime_error("the file is gone");
    played.push_back(pad);
  }
};

TEST_F(Form1Test, PadHotKeysPlayOnKeyRelease) {
  ShowAndStart();
  FakePads pads;
  form->SetSoundPads(&pads);
  form->activateWindow();
  form->FormGeneral->EditPassword->setFocus();  // a key typed into a page counts once
  QWindow* window = form->windowHandle();
  ASSERT_NE(window, nullptr);

  struct Case {
    const char* what;
    bool enabled;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<int> played;
  } cases[] = {
      {"shared key plays both pads", true, Qt::Key_Q, Qt::NoModifier, {1, 3}},
      {"one pad", true, Qt::Key_W, Qt::NoModifier, {2}},
      {"a failing pad does not stop the next", true, Qt::Key_R, Qt::NoModifier, {6}},
      {"a hot key with a modifier never matches", true, Qt::Key_E, Qt::ShiftModifier, {}},
      {"the same key without the modifier", true, Qt::Key_E, Qt::NoModifier, {}},
      {"an unused key", true, Qt::Key_Z, Qt::NoModifier, {}},
      {"hot keys off", false, Qt::Key_Q, Qt::NoModifier, {}},
  };
  // Each case resets the switch and the played list, so one case's result never leaks into the
  // next.
  for (const Case& c : cases) {
    pads.enabled = c.enabled;
    pads.played.clear();
    // Playing happens on release, so the list must still be empty after the press.
    QTest::keyPress(window, c.key, c.modifiers);
    EXPECT_TRUE(pads.played.empty()) << c.what << ": a key press plays nothing";
    QTest::keyRelease(window, c.key, c.modifiers);
    // Pads play in ascending pad order, so Q gives {1, 3}.
    EXPECT_EQ(pads.played, c.played) << c.what;
  }

  // With no pads set, a release plays nothing. This also stops the form from keeping a pointer to
  // the local pads, which are destroyed before the fixture's form.
  form->SetSoundPads(nullptr);
  pads.enabled = true;
  pads.played.clear();
  QTest::keyRelease(window, Qt::Key_Q);
  EXPECT_TRUE(pads.played.empty());
}

TEST_F(Form1Test, OnAirLocksTheSettingsAndStopRestoresThem) {
  RawListener server;
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start());
  TFormGeneral* g = form->FormGeneral;
  g->EditServer->setEditText("127.0.0.1");  // the stored default is the relay server
  g->SpinPort->setValue(server.Port());
  // The mount is given without a leading slash; starting writes it back as "/live".
  g->PropGrid1->SetValue("Mount", "live");
  g->PropGrid1->SetValue("Title", "ひるの放送");

  form->BitStartClick();

  // The wait's result is not checked. The Connected assertion below decides, and it prints the
  // recorded errors if the connection failed.
  testenv::PumpUntil([&] { return !form->OnAir->Starting(); }, 15000);
  ASSERT_TRUE(form->OnAir->Connected()) << dialogs->Errors.join("; ").toStdString();
  EXPECT_EQ(g->PropGrid1->Value("Mount"), "/live");  // written back
  EXPECT_FALSE(form->BitStart->isEnabled());
  EXPECT_TRUE(form->BitFinal->isEnabled());
  EXPECT_FALSE(form->MenuStart->isEnabled());
  EXPECT_TRUE(form->MenuEnd->isEnabled());
  // The tray icon keeps its image choice in a dynamic property: 1 on air, 0 after stop.
  EXPECT_EQ(form->TrayIcon1->property("imageIndex").toInt(), 1);
  // The casts give the braced list one element type, so it can be deduced as an initializer_list
  // of QWidget pointers.
  for (QWidget* w : {static_cast<QWidget*>(g->EditServer), static_cast<QWidget*>(g->SpinPort),
                     static_cast<QWidget*>(g->EditPassword), static_cast<QWidget*>(g->GroupRadioType),
                     static_cast<QWidget*>(g->CheckPublicServer), static_cast<QWidget*>(g->BitLoad)}) {
    EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  }
  const int titleRow = 1;  // section header first
  // Column 1 holds the value; on air the Title value cell loses its editable flag.
  EXPECT_FALSE(g->PropGrid1->item(titleRow, 1)->flags() & Qt::ItemIsEditable);

  // The sink delivers posted bytes to the socket, among the encoder's own
  // frames (they may leave in the same piece).
  form->Sink()->Post(SinkMessage::EncodedData, "encoded-bytes");
  EXPECT_TRUE(PumpUntil([&] { return server.Received().contains("encoded-bytes"); }));

  form->BitFinalClick();
  // Stopping with the button marks the disconnect as manual. A lost server leaves this false, as
  // the next test shows.
  EXPECT_TRUE(form->OnAir->ManualDisconnect);
  EXPECT_TRUE(form->BitStart->isEnabled());
  EXPECT_FALSE(form->BitFinal->isEnabled());
  EXPECT_TRUE(form->MenuStart->isEnabled());
  EXPECT_EQ(form->TrayIcon1->property("imageIndex").toInt(), 0);
  EXPECT_TRUE(g->EditServer->isEnabled());
  EXPECT_TRUE(g->PropGrid1->item(titleRow, 1)->flags() & Qt::ItemIsEditable);
  // After stop the status and speed labels go back to their captions.
  EXPECT_EQ(form->LabelStatus->text(), "Status");
  EXPECT_EQ(form->LabelSpeed->text(), "Speed");
}

TEST_F(Form1Test, LostServerGoesThroughTheErrorHandlerOnce) {
  RawListener server;
  server.Reply = RawListener::IcecastOk();
  ASSERT_TRUE(server.Start());
  form->FormGeneral->EditServer->setEditText("127.0.0.1");
  form->FormGeneral->SpinPort->setValue(server.Port());
  form->FormGeneral->PropGrid1->SetValue("Mount", "/live");
  form->BitStartClick();
  testenv::PumpUntil([&] { return !form->OnAir->Starting(); }, 15000);
  ASSERT_TRUE(form->OnAir->Connected());
  server.Stop();  // the server goes away
  // The lost connection is noticed once the start button is enabled again.
  ASSERT_TRUE(PumpUntil([&] { return form->BitStart->isEnabled(); }));
  // A further 100 ms lets any second error arrive before the count is checked.
  PumpFor(100);
  EXPECT_EQ(dialogs->Errors.size(), 1);
  EXPECT_FALSE(form->OnAir->ManualDisconnect);
  // Later blocks find the connection closed and go nowhere, without a new error.
  form->Sink()->Post(SinkMessage::EncodedData, "late");
  PumpFor(50);
  EXPECT_EQ(dialogs->Errors.size(), 1);
}

TEST_F(Form1Test, PagesFollowTheSideList) {
  ASSERT_TRUE(PumpUntil([&] { return form->PagesEmbedded(); }));
  // The side list and the page control each hold nine entries, one per page.
  EXPECT_EQ(form->AdvPolyList1->count(), 9);
  EXPECT_EQ(form->PageControl1->count(), 9);
  form->AdvPolyList1->setCurrentRow(3);
  // Each page sits inside its own scroll area, and that scroll area is the page control's current
  // widget.
  EXPECT_EQ(form->PageControl1->currentWidget(), static_cast<QWidget*>(form->PageScrolls[3]));
  EXPECT_TRUE(form->SinkState.InternalShowing);
  form->AdvPolyList1->setCurrentRow(0);
  // isVisibleTo checks visibility relative to the page control, whatever the top-level window's
  // state.
  EXPECT_TRUE(form->FormGeneral->isVisibleTo(form->PageControl1));
  EXPECT_FALSE(form->SinkState.InternalShowing);
}

// Each page is made current in turn, and every visible button, and every label that does not wrap,
// must have text no wider than its contents.
TEST_F(Form1Test, JapaneseCaptionsFitTheirControls) {
  ShowAndStart();
  for (int page = 0; page < form->PageControl1->count(); ++page) {
    form->AdvPolyList1->setCurrentRow(page);
    PumpFor(20);
    for (QWidget* w : form->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      QString text;
      int room = 0;
      if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        // The '&' marks a mnemonic and is not drawn, so it is left out of the measured text.
        text = b->text().remove('&');
        // Check boxes lose 20 pixels to their indicator and other buttons 4. A check box 100
        // pixels wide inside thus has room 80, and text up to 81 pixels passes the check below.
        room = b->contentsRect().width() - (qobject_cast<QCheckBox*>(w) ? 20 : 4);
      } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap()) {
        text = l->text();
        room = l->contentsRect().width();
      }
      if (text.isEmpty()) continue;
      // One pixel of slack allows for rounding in the font metrics.
      EXPECT_LE(w->fontMetrics().horizontalAdvance(text), room + 1)
          << text.toStdString() << " is clipped on page " << page;
    }
  }
  const QString shots = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
  if (shots.isEmpty()) return;
  form->grab().save(shots + "/main_window.png");
  for (int page = 0; page < form->FormPanels.size(); ++page) {
    form->AdvPolyList1->setCurrentRow(page);
    QCoreApplication::processEvents();
    // File numbers start at 1, so page index 0 is saved as main_window_page1.png.
    form->grab().save(QStringLiteral("%1/main_window_page%2.png").arg(shots).arg(page + 1));
  }
}

}  // namespace

namespace {

// A program directory of its own: the message table and the file whose
// presence says the folder keeps settings.
void MakeHome(const QTemporaryDir& home) {
  // Only these two files are copied, so nothing else from the program directory affects the form
  // made in this home.
  for (const char* name : {"Messages.ini", "Empty.ini"})
    ASSERT_TRUE(QFile::copy(testenv::ProgramDir() + "/" + name, home.filePath(name)));
}

// The form takes the dialogs, and the caller gets a raw pointer to them through the out parameter.
std::unique_ptr<TForm1> FormIn(const QString& dir, ScriptedDialogs** dialogs) {
  auto d = std::make_unique<ScriptedDialogs>();
  *dialogs = d.get();
  auto form = std::make_unique<TForm1>(dir, std::move(d));
  form->ConfirmClose = false;
  // No directory server here: the wizard's relay list is empty.
  form->RelayListSource = [](const std::atomic<bool>&) { return std::vector<TWizardRelay>{}; };
  return form;
}

}  // namespace

// One wizard for the program's life: what was typed survives closing it,
// untouched values follow the pages, completing writes only what changed, and
// Enter on the last page completes.
TEST_F(Form1Test, WizardKeepsItsValuesAndCompletingChangesOnlyWhatItAsked) {
  // The fixture's form gets the same empty relay source as FormIn gives, set before start-up runs.
  form->RelayListSource = [](const std::atomic<bool>&) { return std::vector<TWizardRelay>{}; };
  ShowAndStart();
  TFormGeneral* g = form->FormGeneral;
  TFormStream* s = form->FormStream;
  g->EditServer->setEditText("127.0.0.1");
  g->SpinPort->setValue(8100);
  g->EditPassword->setText("pw");
  // Radio type index 0 is what makes the wizard open with Icecast chosen.
  g->GroupRadioType->SetItemIndex(0);
  g->PropGrid1->SetValue("Title", "夜の番組");
  g->PropGrid1->SetValue("Genre", "トーク");
  g->PropGrid1->SetValue("Explain", "星の話");
  g->PropGrid1->SetValue("Mount", "/night");
  s->EncType1->setChecked(true);
  s->EncodeChannel->setCurrentIndex(1);
  s->EncodeSRate->setCurrentText("44100");
  s->EncodeBrate->setCurrentText("128");

  g->BitWizard->click();
  TDialogWizard* w = form->Wizard();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->RadioIcecast->isChecked());
  EXPECT_EQ(w->SpinIcePort->value(), 8100);
  EXPECT_EQ(w->EditTitle->text(), "夜の番組");
  // The wizard shows UTF-8 although this test never set a character set.
  EXPECT_EQ(w->ComboCharset->currentText(), "UTF-8");
  EXPECT_EQ(w->ComboChannel->currentIndex(), 1);
  w->EditDJ->setText("たろう");
  // Closing only hides the wizard. The same object is reused on the next click, as the ASSERT_EQ
  // below checks.
  w->ButtonCloseClick();
  EXPECT_FALSE(w->isVisible());

  g->PropGrid1->SetValue("Title", "朝の番組");  // changed on the page meanwhile
  g->BitWizard->click();
  ASSERT_EQ(form->Wizard(), w);
  EXPECT_EQ(w->EditDJ->text(), "たろう");
  // A value typed in the wizard (the DJ) survives, while one left untouched (the title) follows
  // the page's newer value.
  EXPECT_EQ(w->EditTitle->text(), "朝の番組");

  // The check is cleared so this run completes without writing stream settings, which the checks
  // below confirm.
  w->CheckApplyFix->setChecked(false);
  while (w->Navigator().Page() != TWizardNavigator::pgComplete) w->ButtonNextClick();
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_FALSE(w->isVisible());
  EXPECT_EQ(g->PropGrid2->Value("DJ"), "たろう");
  EXPECT_EQ(g->PropGrid1->Value("Title"), "朝の番組");
  EXPECT_EQ(g->PropGrid1->Value("Genre"), "トーク");
  EXPECT_EQ(g->PropGrid1->Value("Explain"), "星の話");
  EXPECT_EQ(g->PropGrid1->Value("Mount"), "/night");
  EXPECT_EQ(g->EditServer->currentText(), "127.0.0.1");
  EXPECT_EQ(g->SpinPort->value(), 8100);
  EXPECT_EQ(g->EditPassword->text(), "pw");
  EXPECT_EQ(g->PropGrid2->Value("Charset"), "UTF-8");
  // The stream the wizard was not asked to change stays a 128 kbit/s stereo one.
  EXPECT_TRUE(s->EncType1->isChecked());
  EXPECT_EQ(s->EncodeChannel->currentIndex(), 1);
  EXPECT_EQ(s->EncodeSRate->currentText(), "44100");
  EXPECT_EQ(s->EncodeBrate->currentText(), "128");

  // Asked for a compact stream and a Ladio-style character set, it writes just that.
  g->BitWizard->click();
  // Quality index 0 ends as a 32 kbit/s stream, while the channel choice stays at index 1.
  w->ComboQuality->setCurrentIndex(0);
  w->ComboCharset->setCurrentText("Shift-JIS");
  while (w->Navigator().Page() != TWizardNavigator::pgComplete) w->ButtonNextClick();
  QTest::keyClick(w, Qt::Key_Return);
  EXPECT_EQ(s->EncodeBrate->currentText(), "32");
  EXPECT_EQ(s->EncodeChannel->currentIndex(), 1);
  EXPECT_EQ(g->PropGrid2->Value("Charset"), "Shift-JIS");
  EXPECT_EQ(g->PropGrid1->Value("Title"), "朝の番組");
  EXPECT_EQ(g->PropGrid2->Value("DJ"), "たろう");
}

// A first start (no settings file) opens the wizard with a word of welcome;
// a later start does not.
TEST(Form1FirstStart, OffersTheWizardOnlyWithoutSettings) {
  testenv::WidgetApp();
  // The same steps run twice, first with no settings file and then with one.
  for (bool settings : {false, true}) {
    SCOPED_TRACE(settings ? "with settings.ini" : "first start");
    QTemporaryDir home;
    MakeHome(home);
    if (settings) {
      QFile f(home.filePath("settings.ini"));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write("[Program]\r\nTitle=test\r\n");
    }
    ScriptedDialogs* dialogs = nullptr;
    auto form = FormIn(home.path(), &dialogs);
    // The offer is switched on explicitly. FirstStart is true only when settings.ini is absent,
    // and it is checked before the window is shown.
    form->OfferWizardAtFirstStart = true;
    EXPECT_EQ(form->FirstStart(), !settings);
    form->show();
    ASSERT_TRUE(PumpUntil([&] { return form->PagesEmbedded(); }));
    // The wizard opens after the pages are embedded, so 50 ms more are pumped before looking for
    // it.
    PumpFor(50);
    if (settings) {
      EXPECT_EQ(form->Wizard(), nullptr);
    } else {
      ASSERT_NE(form->Wizard(), nullptr);
      EXPECT_TRUE(form->Wizard()->isVisible());
      EXPECT_TRUE(form->Wizard()->LabelFirstStart->isVisible());
      const QString dir = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
      if (!dir.isEmpty()) {
        form->resize(1366, 768);
        PumpFor(50);
        // The wizard over the window, as a 1366x768 screen shows them.
        QImage screen(1366, 768, QImage::Format_RGB32);
        screen.fill(QColor(64, 64, 64));
        QPainter p(&screen);
        p.drawPixmap(0, 0, form->grab());
        TDialogWizard* w = form->Wizard();
        w->CheckApplyFix->setChecked(true);
        for (int page = 1;; ++page) {
          QImage shot = screen.copy();
          QPainter q(&shot);
          // The wizard is centred on the 1366x768 screen; one of 500x400 would sit at (433, 184).
          const QPoint at((1366 - w->width()) / 2, (768 - w->height()) / 2);
          // A filled rectangle one pixel larger on each side becomes the wizard's black border
          // once it is drawn over.
          q.fillRect(QRect(at - QPoint(1, 1), w->size() + QSize(2, 2)), Qt::black);
          q.drawPixmap(at, w->grab());
          q.end();
          EXPECT_TRUE(shot.save(dir + QStringLiteral("/wizard_1366x768_page%1.png").arg(page)));
          // The last page has Next disabled, so every page up to and including it is saved,
          // numbered from 1.
          if (!w->ButtonNext->isEnabled()) break;
          w->ButtonNextClick();
          PumpFor(30);
        }
      }
    }
    // Shutdown runs before each iteration's form and temporary home are destroyed.
    form->Shutdown();
  }
}

// 今すぐ設定保存 says 「保存しました。」 only after a save that worked.
TEST(Form1SaveNow, AFailedSaveIsReportedAndNotCalledSaved) {
  testenv::WidgetApp();
  QTemporaryDir home;
  MakeHome(home);
  ScriptedDialogs* dialogs = nullptr;
  auto form = FormIn(home.path(), &dialogs);
  QStringList toolSaid;
  // The tool page's message and error callbacks are captured. A failed save must not reach them
  // and must go to the form's dialogs instead.
  form->FormTool->ShowMessage = [&](const QString& text) { toolSaid << text; };
  form->FormTool->ShowError = [&](const QString& text, const QString&) { toolSaid << text; };
  // A folder where the file belongs: writing the settings fails.
  ASSERT_TRUE(QDir(home.path()).mkdir("settings.ini"));
  // The tool's button click saves the settings into the home folder.
  form->FormTool->BitBtn1->click();
  EXPECT_TRUE(toolSaid.isEmpty()) << toolSaid.join('\n').toStdString();
  EXPECT_TRUE(dialogs->Messages.join('\n').contains("設定を保存できませんでした")) << dialogs->Messages.join('\n').toStdString();

  // With the folder removed, the next save can create settings.ini as a file.
  ASSERT_TRUE(QDir(home.filePath("settings.ini")).removeRecursively());
  form->FormTool->BitBtn1->click();
  EXPECT_EQ(toolSaid, QStringList{"保存しました。"});
  EXPECT_TRUE(QFileInfo(home.filePath("settings.ini")).isFile());
  form->Shutdown();
}
