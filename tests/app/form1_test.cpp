// The main window around a broadcast: what the buttons, tray menu and General
// page show and allow on air and after, the sink wired to the socket, and the
// window's Japanese captions fitting their controls.
#include "app/ui/form1.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSystemTrayIcon>

#include "app/on_air_control.h"
#include "on_air_fixture.h"
#include "support/raw_listener.h"
#include "ui/prop_grid.h"
#include "ui/radio_group.h"

namespace {

class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    auto d = std::make_unique<ScriptedDialogs>();
    dialogs = d.get();
    form = std::make_unique<TForm1>(testenv::ProgramDir(), std::move(d));
    form->ConfirmClose = false;
  }
  ScriptedDialogs* dialogs = nullptr;
  std::unique_ptr<TForm1> form;
};

TEST_F(Form1Test, OnAirLocksTheSettingsAndStopRestoresThem) {
  RawListener server;
  ASSERT_TRUE(server.Start());
  TFormGeneral* g = form->FormGeneral;
  g->EditServer->setEditText("127.0.0.1");  // the stored default is the relay server
  g->SpinPort->setValue(server.Port());
  g->PropGrid1->SetValue("Mount", "live");
  g->PropGrid1->SetValue("Title", "ひるの放送");

  form->BitStartClick();
  ASSERT_TRUE(form->OnAir->Connected()) << dialogs->Errors.join("; ").toStdString();
  EXPECT_EQ(g->PropGrid1->Value("Mount"), "/live");  // written back
  EXPECT_FALSE(form->BitStart->isEnabled());
  EXPECT_TRUE(form->BitFinal->isEnabled());
  EXPECT_FALSE(form->MenuStart->isEnabled());
  EXPECT_TRUE(form->MenuEnd->isEnabled());
  EXPECT_EQ(form->TrayIcon1->property("imageIndex").toInt(), 1);
  for (QWidget* w : {static_cast<QWidget*>(g->EditServer), static_cast<QWidget*>(g->SpinPort),
                     static_cast<QWidget*>(g->EditPassword), static_cast<QWidget*>(g->GroupRadioType),
                     static_cast<QWidget*>(g->CheckPublicServer), static_cast<QWidget*>(g->BitLoad)}) {
    EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
  }
  const int titleRow = 1;  // section header first
  EXPECT_FALSE(g->PropGrid1->item(titleRow, 1)->flags() & Qt::ItemIsEditable);

  // The sink delivers posted bytes to the socket.
  form->Sink()->Post(SinkMessage::EncodedData, "encoded-bytes");
  PumpUntil([&] { return server.Received().endsWith("encoded-bytes"); });
  EXPECT_TRUE(server.Received().endsWith("encoded-bytes"));

  form->BitFinalClick();
  EXPECT_TRUE(form->OnAir->ManualDisconnect);
  EXPECT_TRUE(form->BitStart->isEnabled());
  EXPECT_FALSE(form->BitFinal->isEnabled());
  EXPECT_TRUE(form->MenuStart->isEnabled());
  EXPECT_EQ(form->TrayIcon1->property("imageIndex").toInt(), 0);
  EXPECT_TRUE(g->EditServer->isEnabled());
  EXPECT_TRUE(g->PropGrid1->item(titleRow, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(form->LabelStatus->text(), "Status");
  EXPECT_EQ(form->LabelSpeed->text(), "Speed");
}

TEST_F(Form1Test, LostServerGoesThroughTheErrorHandlerOnce) {
  RawListener server;
  ASSERT_TRUE(server.Start());
  form->FormGeneral->EditServer->setEditText("127.0.0.1");
  form->FormGeneral->SpinPort->setValue(server.Port());
  form->FormGeneral->PropGrid1->SetValue("Mount", "/live");
  form->BitStartClick();
  ASSERT_TRUE(form->OnAir->Connected());
  server.Stop();  // the server goes away
  ASSERT_TRUE(PumpUntil([&] { return form->BitStart->isEnabled(); }));
  PumpFor(100);
  EXPECT_EQ(dialogs->Errors.size(), 1);
  EXPECT_FALSE(form->OnAir->ManualDisconnect);
  // Later blocks find the connection closed and go nowhere, without a new error.
  form->Sink()->Post(SinkMessage::EncodedData, "late");
  PumpFor(50);
  EXPECT_EQ(dialogs->Errors.size(), 1);
}

TEST_F(Form1Test, PagesFollowTheSideList) {
  EXPECT_EQ(form->AdvPolyList1->count(), 9);
  EXPECT_EQ(form->PageControl1->count(), 9);
  form->AdvPolyList1->setCurrentRow(3);
  EXPECT_EQ(form->PageControl1->currentWidget(), form->FormPanels[3]);
  EXPECT_TRUE(form->SinkState.InternalShowing);
  form->AdvPolyList1->setCurrentRow(0);
  EXPECT_TRUE(form->FormGeneral->isVisibleTo(form->PageControl1));
  EXPECT_FALSE(form->SinkState.InternalShowing);
}

TEST_F(Form1Test, JapaneseCaptionsFitTheirControls) {
  form->show();
  for (int page = 0; page < form->PageControl1->count(); ++page) {
    form->AdvPolyList1->setCurrentRow(page);
    PumpFor(20);
    for (QWidget* w : form->findChildren<QWidget*>()) {
      if (!w->isVisible()) continue;
      QString text;
      int room = 0;
      if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        text = b->text().remove('&');
        room = b->contentsRect().width() - (qobject_cast<QCheckBox*>(w) ? 20 : 4);
      } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap()) {
        text = l->text();
        room = l->contentsRect().width();
      }
      if (text.isEmpty()) continue;
      EXPECT_LE(w->fontMetrics().horizontalAdvance(text), room + 1)
          << text.toStdString() << " is clipped on page " << page;
    }
  }
  const QString shots = qEnvironmentVariable("TAVIREL_SCREENSHOT_DIR");
  if (!shots.isEmpty()) form->grab().save(shots + "/main_window.png");
}

}  // namespace
