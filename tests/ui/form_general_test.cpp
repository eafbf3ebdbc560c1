/*
 * Drives the General page through its widgets and handlers: switching the server type with and
 * without the Auto toggle, port entry and focusing items by name, the master volume bar and its
 * text, the DJ view derived from the DJ name, the genre button in the property grid, and presets
 * kept in preset.ini. The fixture gives each test a fresh temporary directory and calls Setup with
 * it, a flag allowing writes and a lookup that wraps each key in brackets. Dialogs are replaced by
 * the AskGenre and AskPreset callbacks, so each test chooses the answer and can count the calls.
 */
#include "ui/form_general.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "general/preset_store.h"
#include "platform/service_hosts.h"
#include "support/widget_app.h"
#include "ui/prop_grid.h"
#include "ui/radio_group.h"

namespace {

class FormGeneralTest : public ::testing::Test {
 protected:
  // Runs before any fixture is built, so the application exists before the page's widgets are
  // created.
  static void SetUpTestSuite() { testenv::WidgetApp(); }
  // Runs before every test with writing allowed; the last test calls Setup again with false.
  void SetUp() override {
    page.Setup(dir.path(), true, [](const QString& key) { return QStringLiteral("[%1]").arg(key); });
  }
  // Declared before page, so the directory is removed only after the page has been destroyed.
  QTemporaryDir dir;
  TFormGeneral page;
};

TEST_F(FormGeneralTest, ServerTypeChangeWithAuto) {
  // Two listed servers; the entry at index 1 carries port 8100, which the end of this test relies
  // on.
  page.SetServerList(TServerList({{"127.0.0.1", 8010}, {"radio.example.jp", 8100}}));
  page.EditServer->setEditText("radio.example.jp");
  page.SpinPort->setValue(9000);

  page.GroupRadioType->SetItemIndex(1);  // set by code (settings, presets): nothing else moves
  EXPECT_EQ(page.EditServer->currentText(), "radio.example.jp");

  page.GroupRadioTypeClick(1);
  EXPECT_EQ(page.EditServer->currentText(), "127.0.0.1");
  EXPECT_EQ(page.SpinPort->value(), 8010);
  page.GroupRadioTypeClick(0);
  EXPECT_EQ(page.EditServer->currentText(), QString::fromLatin1(hosts::kLadioRelayHost));
  EXPECT_EQ(page.SpinPort->value(), 8000);

  // With the toggle off, a change of type leaves the server and port as they are.
  page.ToggleTypeChange->setChecked(false);
  page.GroupRadioTypeClick(1);
  EXPECT_EQ(page.EditServer->currentText(), QString::fromLatin1(hosts::kLadioRelayHost));

  // Picking a listed server takes its port.
  page.EditServer->setCurrentIndex(1);
  // EditServerSelect is called by hand after the index moves, and takes the chosen entry's port,
  // 8100.
  page.EditServerSelect(1);
  EXPECT_EQ(page.SpinPort->value(), 8100);
}

// Through the buttons as the user presses them: only a change of type
// applies the Auto defaults.
TEST_F(FormGeneralTest, ClickingTheChosenTypeKeepsTheTypedServer) {
  // The test relies on the group holding exactly two radio buttons, for index 0 and 1.
  const QList<QRadioButton*> types = page.GroupRadioType->findChildren<QRadioButton*>();
  ASSERT_EQ(types.size(), 2);
  page.EditServer->setEditText("my.server.example");
  page.SpinPort->setValue(8080);

  QTest::mouseClick(types[0], Qt::LeftButton);  // already chosen
  EXPECT_EQ(page.EditServer->currentText(), "my.server.example");
  EXPECT_EQ(page.SpinPort->value(), 8080);

  QTest::mouseClick(types[1], Qt::LeftButton);  // a change
  EXPECT_EQ(page.GroupRadioType->ItemIndex(), 1);
  EXPECT_EQ(page.EditServer->currentText(), "127.0.0.1");
  EXPECT_EQ(page.SpinPort->value(), 8000);

  page.EditServer->setEditText("sc.example");
  page.SpinPort->setValue(9000);
  // Focus first, so the Space key reaches the button as a keyboard press.
  types[1]->setFocus();
  QTest::keyClick(types[1], Qt::Key_Space);  // the chosen one again, from the keyboard
  EXPECT_EQ(page.EditServer->currentText(), "sc.example");
  EXPECT_EQ(page.SpinPort->value(), 9000);

  page.GroupRadioType->SetItemIndex(0);  // by code, then a click on what code chose
  QTest::mouseClick(types[0], Qt::LeftButton);
  EXPECT_EQ(page.EditServer->currentText(), "sc.example");
}

TEST_F(FormGeneralTest, APortTypedOutOfRangeStaysAsTypedAndTheItemsTakeTheFocus) {
  page.show();
  page.activateWindow();
  // Focus and key clicks need an active window, so the test stops here if the window never becomes
  // active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
  page.SpinPort->setFocus();
  // Selecting all makes the typed digits replace the current port instead of being added to it.
  page.SpinPort->findChild<QLineEdit*>()->selectAll();
  QTest::keyClicks(page.SpinPort, "99999");
  // Tab leaves the box, which commits the typed text to the spin box value.
  QTest::keyClick(page.SpinPort, Qt::Key_Tab);
  EXPECT_EQ(page.SpinPort->value(), 99999) << "the start refuses it by name, nothing changes it quietly";

  const struct {
    const char* item;
    QWidget* focused;
  } cases[] = {{"Server", page.EditServer}, {"Port", page.SpinPort}, {"Mount", page.PropGrid1}};
  for (const auto& c : cases) {
    page.FocusItem(c.item);
    QWidget* focus = QApplication::focusWidget();
    // Focus may land on the widget itself or on a child of it, such as the grid's editor for
    // Mount.
    EXPECT_TRUE(focus == c.focused || c.focused->isAncestorOf(focus)) << c.item;
  }
  // The grid's current row must be the one whose column 1 carries Mount as its UserRole data.
  EXPECT_EQ(page.PropGrid1->item(page.PropGrid1->currentRow(), 1)->data(Qt::UserRole).toString(), "Mount");
}

TEST_F(FormGeneralTest, MasterVolumeBarAndText) {
  QList<int> followed;
  QObject::connect(&page, &TFormGeneral::MasterVolumeChanged, [&](int p) { followed << p; });
  // The bar holds minus a hundred times the text: -650 reads 6.5, and -12. gives 1200.
  page.MasterVolumeTrack->setValue(-650);
  EXPECT_EQ(page.MasterVolumeValue->text(), "6.5");
  page.MasterVolumeValue->setText("-12.");
  page.MasterVolumeValueChange("-12.");
  EXPECT_EQ(page.MasterVolumeTrack->value(), 1200);
  EXPECT_EQ(page.MasterVolumeValue->text(), "-12.");  // the typed text is left alone
  page.MasterVolumeValueChange("abc");
  EXPECT_EQ(page.MasterVolumeTrack->value(), 0);
  page.MasterVolumeValueChange("45");
  // 45 would give -4500; the expected -3000 shows the bar stops there.
  EXPECT_EQ(page.MasterVolumeTrack->value(), -3000);
  page.MasterVolumeNClick();
  EXPECT_EQ(page.MasterVolumeTrack->value(), 0);
  EXPECT_EQ(page.MasterVolumeValue->text(), "0");
  // One entry per bar change, in order, including the move to 0 from unreadable text and the
  // reset.
  EXPECT_EQ(followed, QList<int>({-650, 1200, 0, -3000, 0}));
}

TEST_F(FormGeneralTest, DjViewFollowsTheName) {
  struct Case {
    QString dj, view;
  } cases[] = {{QStringLiteral("名無し#"), QStringLiteral("名無し◆")},
               {QStringLiteral("◆ほし"), QStringLiteral("◇ほし")},
               {QStringLiteral("ほし"), QStringLiteral("ほし")}};
  // In these cases a trailing # becomes ◆, a ◆ in the name becomes ◇, and a plain name passes
  // through unchanged.
  for (const Case& c : cases) {
    page.PropGrid2->SetValue("DJ", c.dj);  // edits arrive through the grid's change signal
    EXPECT_EQ(page.PropGrid2->Value("DJView"), c.view) << qPrintable(c.dj);
  }
}

TEST_F(FormGeneralTest, GenreButtonInTheEditor) {
  int asked = 0;
  // The first call answers with two genres; the second returns nullopt, as a cancelled dialog
  // would.
  page.AskGenre = [&]() -> std::optional<QString> {
    ++asked;
    return asked == 1 ? std::optional<QString>(QStringLiteral("ロック、トーク")) : std::nullopt;
  };
  page.show();
  TPropGrid* grid = page.PropGrid1;
  const int genreRow = 2;  // header, Title, Genre
  grid->setCurrentCell(genreRow, 1);
  // The ellipsis button is looked up only after the Genre cell's editor has been opened.
  grid->editItem(grid->item(genreRow, 1));
  auto* button = grid->findChild<QToolButton*>(QStringLiteral("EllipsisButton"));
  ASSERT_NE(button, nullptr);
  button->click();
  // Lets the events raised by the click be handled before the value is read.
  QApplication::processEvents();
  EXPECT_EQ(grid->Value("Genre"), QStringLiteral("ロック、トーク"));
  page.PropGrid1EllipsisClick("Genre");  // Cancel leaves the value
  EXPECT_EQ(grid->Value("Genre"), QStringLiteral("ロック、トーク"));
  // Both the button and the direct call went through AskGenre.
  EXPECT_EQ(asked, 2);
}

TEST_F(FormGeneralTest, PresetsThroughThePage) {
  // Only the second flag is set; the load below brings back volume and mute but not the Title.
  std::pair<QString, TPresetFlags> answer{"vol", {false, true, false, false, false, false}};
  page.AskPreset = [&](const QString&, const TPresetFlags&) { return std::optional(answer); };

  // The registered state: +6 dB, master mute on, Title A.
  page.MasterVolumeValueChange("6");
  page.SpeedMasterMute->setChecked(true);
  page.PropGrid1->SetValue("Title", "A");
  // Registering adds the name to the combo without selecting it, and writes preset.ini because
  // Setup allowed writing.
  page.BitRegisterClick();
  EXPECT_EQ(page.ComboPreset->count(), 1);
  EXPECT_EQ(page.ComboPreset->currentIndex(), -1);  // nothing was selected before
  EXPECT_TRUE(QFile::exists(dir.filePath("preset.ini")));

  page.MasterVolumeNClick();
  page.SpeedMasterMute->setChecked(false);
  page.PropGrid1->SetValue("Title", "B");
  page.BitLoadClick();  // nothing selected: nothing happens
  EXPECT_EQ(page.MasterVolumeTrack->value(), 0);

  page.ComboPreset->setCurrentIndex(0);
  page.BitLoadClick();
  EXPECT_EQ(page.MasterVolumeValue->text(), "6");  // +6 dB comes back as +6 dB
  EXPECT_TRUE(page.SpeedMasterMute->isChecked());
  EXPECT_EQ(page.PropGrid1->Value("Title"), "B");  // the program group was not in the preset

  // The dialog opens with the selected preset's name and flags.
  QString askedName;
  TPresetFlags askedFlags;
  // This time the dialog is cancelled, so nothing is stored; only what the page passed to it is
  // checked.
  page.AskPreset = [&](const QString& n, const TPresetFlags& f) {
    askedName = n;
    askedFlags = f;
    return std::optional<std::pair<QString, TPresetFlags>>();
  };
  page.BitRegisterClick();
  EXPECT_EQ(askedName, "vol");
  EXPECT_EQ(askedFlags, answer.second);

  // Removes the selected entry, index 0 since the load above, from the combo; a fresh store over
  // the same file still lists vol after this call.
  page.BitDeleteClick();
  EXPECT_EQ(page.ComboPreset->count(), 0);
  EXPECT_EQ(TPresetStore(dir.filePath("preset.ini"), TTokenCipher(1), {}).Names(), QStringList({"vol"}));
}

TEST_F(FormGeneralTest, PresetsStayInMemoryWhenSettingsCannotBeWritten) {
  // Setup again with writing off and an empty lookup; registering then fills only the combo.
  page.Setup(dir.path(), false, {});
  page.AskPreset = [](const QString&, const TPresetFlags&) {
    return std::optional(std::make_pair(QStringLiteral("朝"), TPresetFlags{}));
  };
  page.BitRegisterClick();
  EXPECT_EQ(page.ComboPreset->count(), 1);
  EXPECT_FALSE(QFile::exists(dir.filePath("preset.ini")));
}

}  // namespace
