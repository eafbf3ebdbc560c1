// The genre and preset dialogs and the master volume conversions.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/sjis_text.h"
#include "support/widget_app.h"
#include "ui/form_genre.h"
#include "ui/form_preset.h"
#include "ui/master_volume.h"

namespace {

class DialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testenv::WidgetApp(); }
};

TEST_F(DialogTest, GenreDialogJoinsCheckedCaptions) {
  QTemporaryDir dir;
  QFile f(dir.filePath("Genre.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(sjis::Encode(QStringLiteral("ロック\r\n\r\nトーク\r\nジャズ\r\n")));
  f.close();

  TFormGenre dialog(f.fileName());
  dialog.show();
  ASSERT_EQ(dialog.Boxes().size(), 4);
  EXPECT_EQ(dialog.Boxes()[1]->text(), QString());  // an empty line gives an empty box
  for (QCheckBox* box : dialog.Boxes()) EXPECT_FALSE(box->isChecked());
  EXPECT_EQ(dialog.GenreText(), QString());
  dialog.Boxes()[3]->setChecked(true);
  dialog.Boxes()[0]->setChecked(true);
  EXPECT_EQ(dialog.GenreText(), QStringLiteral("ロック、ジャズ"));
  dialog.hide();
  dialog.show();  // shown again: the boxes are not duplicated
  EXPECT_EQ(dialog.Boxes().size(), 4);

  TFormGenre empty(dir.filePath("missing.ini"));
  empty.show();
  EXPECT_TRUE(empty.Boxes().isEmpty());
}

TEST_F(DialogTest, PresetDialogNeedsAName) {
  int complaints = 0;
  TFormPreset dialog(QString(), TPresetFlags{}, [&] { ++complaints; });
  EXPECT_EQ(dialog.Flags(), TPresetFlags{});
  QTimer::singleShot(0, &dialog, [&] {
    dialog.accept();  // no name: stays open
    EXPECT_TRUE(dialog.isVisible());
    dialog.EditName->setText(QStringLiteral("  朝の部 "));
    dialog.CheckVolume->setChecked(true);
    dialog.CheckTwitter->setChecked(false);
    dialog.accept();
  });
  EXPECT_EQ(dialog.exec(), QDialog::Accepted);
  EXPECT_EQ(complaints, 1);
  EXPECT_EQ(dialog.PresetName(), QStringLiteral("朝の部"));
  EXPECT_EQ(dialog.Flags(), (TPresetFlags{false, true, true, true, true, false}));
}

TEST(MasterVolume, TextAndPosition) {
  struct Case {
    int position;
    const char* text;
  } shown[] = {{0, "0"}, {-600, "6"}, {-650, "6.5"}, {1, "-0.01"}, {9000, "-90"}, {-3000, "30"}};
  for (const Case& c : shown) EXPECT_EQ(master_volume::TextForPosition(c.position), c.text) << c.position;

  struct Typed {
    const char* text;
    int position;
  } typed[] = {{"6", -600}, {" -12.5 ", 1250}, {"abc", 0}, {"", 0}, {"100", -3000}, {"-200", 9000}, {"0.005", 0}};
  for (const Typed& t : typed) EXPECT_EQ(master_volume::PositionForText(t.text), t.position) << t.text;
}

}  // namespace
