// Floating pages: the page of the active tab in a window of its own, and back.
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QStackedWidget>

#include "app/ui/floating_page.h"
#include "app/ui/form1.h"

void TForm1::BitFloatClick() {
  // Until the delayed start-up has put the pages into their tabs there is nothing to take out.
  if (!FPagesEmbedded || FShutdownDone) return;
  const int tab = PageControl1->currentIndex();
  if (tab < 0 || tab >= FPages.size()) return;
  if (TFloatingPage* floating = FloatingPage(tab)) {
    FormsCloseProc(floating);
    return;
  }
  QWidget* page = FPages[tab];
  FormPanels[tab]->layout()->removeWidget(page);
  QString caption = page->windowTitle();
  if (caption.isEmpty()) caption = AdvPolyList1->item(tab)->text();
  auto* window = new TFloatingPage(page, tab, caption, this, this);
  window->setFont(font());
  FFloating << window;
  FormPanelCaptions[tab]->show();
  UpdateInternalShowing();
  window->ShowCentredOn(this);
}

void TForm1::FormsCloseProc(TFloatingPage* window) {
  if (!FFloating.contains(window)) return;  // already back (closed twice)
  FFloating.removeOne(window);
  const int tab = window->Tab();
  QWidget* page = window->TakePage();
  window->hide();
  window->deleteLater();
  if (!page) return;
  FormPanelCaptions[tab]->hide();
  FormPanels[tab]->layout()->addWidget(page);
  page->show();
  UpdateInternalShowing();
}

TFloatingPage* TForm1::FloatingPage(int tab) const {
  for (TFloatingPage* window : FFloating)
    if (window->Tab() == tab) return window;
  return nullptr;
}

void TForm1::DockFloatingPages() {
  while (!FFloating.isEmpty()) FormsCloseProc(FFloating.first());
}

void TForm1::UpdateInternalShowing() {
  const int internal = FPages.indexOf(FormInternal);
  SinkState.InternalShowing =
      FloatingPage(internal) != nullptr || (FPagesEmbedded && PageControl1->currentIndex() == internal);
}
