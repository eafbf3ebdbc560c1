// The Stream page's ACM profile list and the codec dialog.

#include "encode/ui/acm_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "encode/acm_enc.h"
#include "encode/encoded_data_relay.h"
#include "encode/ui/dialog_acm_mp3.h"
#include "encode/ui/form_stream.h"
#include "support/test_env.h"
#include "support/widget_app.h"

namespace {

[[maybe_unused]] QApplication& kApp = testenv::WidgetApp();

TEST(ACMPage, ListsTheProfilesOfALoadedEncoder) {
  TFormStream page;
  TACMEnc acm(testenv::ProgramDir());
  ASSERT_TRUE(acm.Loaded()) << acm.LoadError().toStdString();
  TEncodedDataRelay relay;
  // Modes start with LAME only; a successful Attach adds ACM and keeps what was already there.
  TCurrentModes modes{TCurrentMode::cmLame};
  const int select = acm.IndexOfBitrate(48);
  // Attach fills ListACM from the encoder's profiles, selects the given row and binds the
  // encoder's OnEncoding, as checked below.
  ASSERT_TRUE(TACMPage::Attach(&page, &acm, &relay, &modes, select));
  EXPECT_TRUE(modes.Contains(TCurrentMode::cmACM));
  EXPECT_TRUE(modes.Contains(TCurrentMode::cmLame));
  // The list holds one entry per profile, in profile order, starting with profile 0's name.
  ASSERT_EQ(page.ListACM->count(), acm.ProfileCount());
  EXPECT_EQ(page.ListACM->item(0)->text(), "320 kBit/s, 48,000 Hz, Stereo");
  EXPECT_EQ(page.ListACM->currentRow(), select);
  EXPECT_TRUE(static_cast<bool>(acm.OnEncoding));

  // ApplyDetection enables the ACM speed control because the modes now contain ACM.
  page.ApplyDetection(modes);
  EXPECT_TRUE(page.SpeedACM->isEnabled());

  // Reattaching (after a rebuild) refills instead of appending; -1 selects nothing.
  ASSERT_TRUE(TACMPage::Attach(&page, &acm, &relay, &modes, -1));
  EXPECT_EQ(page.ListACM->count(), acm.ProfileCount());
  EXPECT_EQ(page.ListACM->currentRow(), -1);
}

TEST(ACMPage, WithoutTheLibraryTheEngineCannotBeChosen) {
  TFormStream page;
  QTemporaryDir empty;
  TACMEnc acm(empty.path());
  TCurrentModes modes{TCurrentMode::cmLame, TCurrentMode::cmACM};
  // Without a loaded library Attach returns false and removes ACM from modes that already held it,
  // leaving the list empty and the speed control disabled.
  EXPECT_FALSE(TACMPage::Attach(&page, &acm, nullptr, &modes));
  EXPECT_FALSE(modes.Contains(TCurrentMode::cmACM));
  EXPECT_EQ(page.ListACM->count(), 0);
  EXPECT_FALSE(page.SpeedACM->isEnabled());
  // A null encoder is refused the same way.
  EXPECT_FALSE(TACMPage::Attach(&page, nullptr, nullptr, &modes));
}

TEST(DialogACMMP3, ShowsItsTextsWithBothCodecButtonsDisabled) {
  TDialogACMMP3 dialog;
  dialog.show();
  EXPECT_EQ(dialog.windowTitle(), "ACMコーデックの変更");
  EXPECT_EQ(dialog.Button1->text(), "Fraunhofer IIS MPEG Audio Layer-3 ACM codec professional に変更");
  EXPECT_EQ(dialog.Button2->text(), "Fraunhofer IIS MPEG Audio Layer-3 ACM codec advance に変更");
  // No Windows registry here: the note and both buttons' tooltips say why nothing can be switched.
  EXPECT_EQ(dialog.LabelNote->text(), TDialogACMMP3::UnavailableReason());
  EXPECT_FALSE(dialog.LabelNote->text().contains("レジストリ"));
  for (QPushButton* b : {dialog.Button1, dialog.Button2}) {
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->toolTip(), TDialogACMMP3::UnavailableReason());
  }
  // OK still closes the dialog as Accepted even though nothing could be changed.
  dialog.ButtonOK->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

}  // namespace
