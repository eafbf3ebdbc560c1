// The main window's start-up after construction: the first show, the second
// phase (message 0x8800) and the delayed initialisation that puts the pages
// into their tabs and starts the periodic timers.
#include <QCoreApplication>
#include <QLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>
#include <memory>

#include "app/startup_listener.h"
#include "app/ui/floating_page.h"
#include "app/ui/form1.h"
#include "app/ui/loading_window.h"
#include "app/broadcast_core.h"
#include "app/status_timers.h"
#include "ui/dialog_wizard.h"

namespace {

QEvent::Type FormShowedEvent() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

}  // namespace

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (FShownOnce) return;
  FShownOnce = true;
  FormShow();
}

void TForm1::FormShow() {
  if (IdTCPDummyServer) IdTCPDummyServer->Activate();
  PostFormShowed();
}

void TForm1::PostFormShowed() {
  if (FFormShowedPosted) return;
  FFormShowedPosted = true;
  QCoreApplication::postEvent(this, new QEvent(FormShowedEvent()));
}

bool TForm1::event(QEvent* e) {
  if (e->type() == FormShowedEvent()) {
    FormShowed();
    return true;
  }
  if (e->type() == TFloatingPage::TCloseEvent::Type()) {
    FormsCloseProc(static_cast<TFloatingPage::TCloseEvent*>(e)->Window);
    return true;
  }
  return QMainWindow::event(e);
}

void TForm1::FormShowed() {
  if (FShutdownDone) return;
  // The delayed part runs from the event loop once this handler has returned,
  // so the window is on the screen before the pages arrive.
  QMetaObject::invokeMethod(this, [this] { DelayedInitialize(); }, Qt::QueuedConnection);
  if (IdTCPDummyServer) IdTCPDummyServer->Deactivate();
  try {
    DevComboChange();
  } catch (...) {
    ApplicationEvents1Exception(std::current_exception());
  }
  if (isVisible()) {
    raise();
    activateWindow();
  }
}

void TForm1::DelayedInitialize() {
  if (FShutdownDone || FPagesEmbedded) return;
  try {
    std::unique_ptr<TLoadingWindow> loading;
    if (isVisible()) {
      loading = std::make_unique<TLoadingWindow>(PageControl1);
      QCoreApplication::processEvents();
    }
    for (int tab = 0; tab < FPages.size(); ++tab) {
      FormPanels[tab]->layout()->addWidget(FPages[tab]);
      FPages[tab]->show();
      QCoreApplication::processEvents();
      if (FShutdownDone) return;  // closed meanwhile: nothing more to start
    }
    FPagesEmbedded = true;
    // Every page is shown once (pages do their first-show work then), then the first.
    PageControl1->setUpdatesEnabled(false);
    for (int tab = 0; tab < PageControl1->count(); ++tab) PageControl1->setCurrentIndex(tab);
    PageControl1->setCurrentIndex(0);
    PageControl1->setUpdatesEnabled(true);
    AdvPolyList1->setCurrentRow(0);
    UpdateInternalShowing();
    loading.reset();
    Timer1->start();
    Core.StartDelayedTimers();
    FormInternal->StartTimers();
    // Nothing set up yet: the wizard is the way in (it never blocks the window).
    if (OfferWizardAtFirstStart && FFirstStart && isVisible()) {
      OpenWizard();
      Wizard()->ShowFirstStartNote(true);
    }
  } catch (...) {
    ApplicationEvents1Exception(std::current_exception());
  }
  emit Showed();
}
