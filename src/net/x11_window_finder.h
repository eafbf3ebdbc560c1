#pragma once
// Finds a top-level X11 window by its WM_CLASS and reads its title: the Linux
// counterpart of looking a window up by its window class. Xlib is loaded at run
// time, so a system without it, or a session without a display, simply has no
// such window.

#include <QString>
#include <memory>
#include <optional>

class TX11WindowFinder {
 public:
  // `display` empty: the DISPLAY of the environment.
  explicit TX11WindowFinder(QString display = QString());
  ~TX11WindowFinder();
  TX11WindowFinder(const TX11WindowFinder&) = delete;
  TX11WindowFinder& operator=(const TX11WindowFinder&) = delete;

  // The title (at most `maxChars` characters) of the first top-level window
  // whose class or instance name equals `windowClass` (case-insensitive);
  // nothing when there is no display or no such window. Main thread.
  std::optional<QString> CaptionOf(const QString& windowClass, int maxChars = 1024);

 private:
  struct TXlib;
  bool Open();
  QString FDisplayName;
  std::unique_ptr<TXlib> FX;
};
