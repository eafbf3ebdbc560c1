#pragma once
// The application object of a window test: created on first use, on the
// offscreen platform unless the environment names another, and kept until the
// process ends. It is never destroyed: tearing Qt down at exit (or between
// tests) leaves its font caches behind for the leak checker, or crashes among
// the static destructors.

class QApplication;

namespace testenv {

QApplication& WidgetApp();

}  // namespace testenv
