/*
 * Builds a frameless, always-on-top tool window parented to the top-level window of `over`, with a
 * centred loading label, at least 200 by 60, centred on `over` in screen coordinates and shown at
 * once without taking focus.
 */
#include "app/ui/loading_window.h"

#include <QLabel>
#include <QVBoxLayout>

TLoadingWindow::TLoadingWindow(QWidget* over)
    : QFrame(over->window(), Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("LoadingWindow"));
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setAttribute(Qt::WA_ShowWithoutActivating);
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QStringLiteral("読み込み中です..."), this);
  label->setAlignment(Qt::AlignCenter);
  layout->addWidget(label);
  resize(sizeHint().expandedTo(QSize(200, 60)));
  const QPoint centre = over->mapToGlobal(over->rect().center());
  move(centre - QPoint(width() / 2, height() / 2));
  show();
}
