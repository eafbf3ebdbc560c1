// The genre and preset dialogs.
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

namespace {

class DialogTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testenv::WidgetApp(); }
};

TEST_F(DialogTest, GenreDialogJoinsCheckedCaptions) {
  QTemporaryDir dir;
  QFile f(dir.filePath("Genre.ini"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Written in Shift JIS with CRLF line ends and a blank second line; each line, the blank one
  // included, becomes a check box.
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
  // Checked captions are joined in box order with 、, not in the order they were checked.
  EXPECT_EQ(dialog.GenreText(), QStringLiteral("ロック、ジャズ"));
  dialog.hide();
  dialog.show();  // shown again: the boxes are not duplicated
  EXPECT_EQ(dialog.Boxes().size(), 4);

  // A missing file gives no boxes.
  TFormGenre empty(dir.filePath("missing.ini"));
  empty.show();
  EXPECT_TRUE(empty.Boxes().isEmpty());
}

TEST_F(DialogTest, PresetDialogNeedsAName) {
  int complaints = 0;
  // The callback counts complaints about a missing name.
  TFormPreset dialog(QString(), TPresetFlags{}, [&] { ++complaints; });
  EXPECT_EQ(dialog.Flags(), TPresetFlags{});
  // Runs once exec has started its loop, so accept acts on the open modal dialog.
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
  // The name comes back with its surrounding spaces trimmed.
  EXPECT_EQ(dialog.PresetName(), QStringLiteral("朝の部"));
  // Only the volume and Twitter boxes were changed; the other flags keep the values the dialog
  // opened with.
  EXPECT_EQ(dialog.Flags(), (TPresetFlags{false, true, true, true, true, false}));
}

}  // namespace
