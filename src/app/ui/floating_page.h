#pragma once
// A page taken out of the main window ("フロート"): a window of its own that
// holds the page until the user closes it. Closing only asks the main window
// to take the page back (message 0x8200, posted so the page is never moved
// while its own close is still being handled).

#include <QEvent>
#include <QWidget>

class TFloatingPage : public QWidget {
  Q_OBJECT
 public:
  static constexpr uint32_t kFormsCloseMessage = 0x8200;
  // Client size of a floating page window (larger only for a page that needs more).
  static constexpr int kClientWidth = 515;
  static constexpr int kClientHeight = 370;

  // The event posted to `receiver` when the window is closed; carries the window.
  class TCloseEvent : public QEvent {
   public:
    explicit TCloseEvent(TFloatingPage* window) : QEvent(Type()), Window(window) {}
    static QEvent::Type Type();
    TFloatingPage* const Window;
  };

  // Takes `page` into a new window owned by `owner` (it stays above it), with
  // the caption `caption`; `tab` is the tab the page belongs to.
  TFloatingPage(QWidget* page, int tab, const QString& caption, QObject* receiver, QWidget* owner);

  QWidget* Page() const { return FPage; }
  int Tab() const { return FTab; }
  // Hands the page back (its parent is cleared) and leaves this window empty.
  QWidget* TakePage();
  // Shows the window centred on `over`.
  void ShowCentredOn(const QWidget* over);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QWidget* FPage;
  const int FTab;
  QObject* const FReceiver;
};
