/*
 * Tests TX11WindowFinder against a private Xvfb server. PrivateXServer starts Xvfb and learns its
 * display name, and the test opens its own Xlib connection to it. ForeignWindow creates and maps a
 * top-level window carrying a class hint and a UTF-8 title on that connection. A finder is then
 * built on the same display name and asked for captions by class. The order matters: server, then
 * display, then windows, then finder. A finder built after the windows are destroyed must find
 * nothing, and a display with no server must also yield nothing.
 */
#include "net/x11_window_finder.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QString>

#include "support/test_env.h"

// After Qt: Xlib's macros (None, Bool, Status) must not reach Qt headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A private X server for one test, stopped by its process id.
class PrivateXServer {
 public:
  PrivateXServer() {
    const QString xvfb = testenv::FindProgram(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) return;
    // -displayfd: the server picks a free display number and writes it to stdout.
    FServer.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("320x240x24")});
    // Waits up to 100 rounds of 100 ms, about 10 s, for the display-number line; if none arrives
    // FDisplay stays empty and the test's first assertion reports it.
    for (int i = 0; i < 100 && !FServer.canReadLine(); ++i) FServer.waitForReadyRead(100);
    const QByteArray number = FServer.readLine().trimmed();
    if (!number.isEmpty()) FDisplay = QStringLiteral(":") + QString::fromLatin1(number);
  }
  ~PrivateXServer() {
    // Also covers the case where Xvfb was not found and nothing was started.
    if (FServer.state() == QProcess::NotRunning) return;
    FServer.terminate();
    // Xvfb gets 3 s to exit after terminate before it is killed; the second wait reaps the killed
    // process.
    if (!FServer.waitForFinished(3000)) FServer.kill();
    FServer.waitForFinished(3000);
  }
  QString Display() const { return FDisplay; }

 private:
  QProcess FServer;
  QString FDisplay;
};

// A top-level window of another program, as the look-up sees it.
class ForeignWindow {
 public:
  ForeignWindow(Display* dpy, const char* instance, const char* cls, const QString& title) : FDpy(dpy) {
    FWin = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    // The hint is {res_name, res_class}; the test later matches the window by either string.
    XClassHint hint{const_cast<char*>(instance), const_cast<char*>(cls)};
    XSetClassHint(dpy, FWin, &hint);
    const QByteArray utf8 = title.toUtf8();
    // The title goes into _NET_WM_NAME as UTF-8 with 8-bit format, so the length is a byte count;
    // the different legacy WM_NAME shows which property the finder reads.
    XChangeProperty(dpy, FWin, XInternAtom(dpy, "_NET_WM_NAME", False), XInternAtom(dpy, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(utf8.constData()), utf8.size());
    XStoreName(dpy, FWin, "legacy name");
    XMapWindow(dpy, FWin);
    // Flushes everything so the window exists before the finder opens its own connection.
    XSync(dpy, False);
  }
  ~ForeignWindow() {
    XDestroyWindow(FDpy, FWin);
    XSync(FDpy, False);
  }

 private:
  Display* FDpy;
  Window FWin;
};

}  // namespace

TEST(X11WindowFinder, FindsATopLevelWindowByClassAndReadsItsTitle) {
  PrivateXServer x;
  ASSERT_FALSE(x.Display().isEmpty()) << "Xvfb did not start";
  Display* dpy = XOpenDisplay(x.Display().toLocal8Bit().constData());
  ASSERT_NE(dpy, nullptr);
  {
    ForeignWindow winamp(dpy, "winamp", "winamp v1.x", QStringLiteral("7. 歌手 - 曲 - Winamp"));
    // A 1500-character title checks the cut: the finder must return only the first 1024
    // characters.
    ForeignWindow other(dpy, "myplayer", "MyPlayer", QString(1500, QLatin1Char('x')));
    TX11WindowFinder finder(x.Display());
    EXPECT_EQ(finder.CaptionOf(QStringLiteral("winamp v1.x")), QStringLiteral("7. 歌手 - 曲 - Winamp"));
    EXPECT_EQ(finder.CaptionOf(QStringLiteral("myplayer")), QString(1024, QLatin1Char('x'))) << "cut at 1024";
    // The upper-case class still finds the window, so the match ignores case.
    EXPECT_EQ(finder.CaptionOf(QStringLiteral("MYPLAYER")).value_or(QString()).size(), 1024);
    EXPECT_FALSE(finder.CaptionOf(QStringLiteral("nosuchclass")).has_value());
  }
  TX11WindowFinder finder(x.Display());
  EXPECT_FALSE(finder.CaptionOf(QStringLiteral("winamp v1.x")).has_value()) << "window is gone";
  XCloseDisplay(dpy);
}

TEST(X11WindowFinder, NoDisplayFindsNothing) {
  // No server answers on this display; the finder must report nothing rather than fail.
  TX11WindowFinder finder(QStringLiteral(":4999"));  // no server there
  EXPECT_FALSE(finder.CaptionOf(QStringLiteral("winamp v1.x")).has_value());
}
