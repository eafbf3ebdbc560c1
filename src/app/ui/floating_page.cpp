/*
 * Hosts one page in a top-level window until it is handed back. The constructor moves the page
 * into the window's margin-free layout and sizes the window. Closing the window posts a
 * TCloseEvent carrying the window to the receiver instead of acting on the page directly. The
 * receiver can then call TakePage, which detaches the page and leaves the window empty.
 */
#include "app/ui/floating_page.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QVBoxLayout>

QEvent::Type TFloatingPage::TCloseEvent::Type() {
  // The type is registered on the first call only, and every later call returns the same value, so
  // all TCloseEvents and their receivers agree on it.
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

TFloatingPage::TFloatingPage(QWidget* page, int tab, const QString& caption, QObject* receiver, QWidget* owner)
    : QWidget(owner, Qt::Window), FPage(page), FTab(tab), FReceiver(receiver) {
  setWindowTitle(caption);
  setObjectName(QStringLiteral("FloatingPage%1").arg(tab + 1));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(FPage);
  FPage->show();
  // A page laid out wider than the designed size keeps its room rather than being cut.
  resize(QSize(kClientWidth, kClientHeight).expandedTo(minimumSizeHint()));
}

QWidget* TFloatingPage::TakePage() {
  QWidget* page = FPage;
  if (page) {
    layout()->removeWidget(page);
    // With no parent, the page is no longer deleted along with this window.
    page->setParent(nullptr);
  }
  FPage = nullptr;
  return page;
}

void TFloatingPage::ShowCentredOn(const QWidget* over) {
  const QRect area = over->frameGeometry();
  move(area.center() - QPoint(width() / 2, height() / 2));
  show();
  raise();
  activateWindow();
}

void TFloatingPage::closeEvent(QCloseEvent* event) {
  event->accept();
  // The event is posted, not sent, so the receiver handles it only after this close has finished.
  // Without a receiver, the window simply closes with its page still inside.
  if (FReceiver) QCoreApplication::postEvent(FReceiver, new TCloseEvent(this));
}
