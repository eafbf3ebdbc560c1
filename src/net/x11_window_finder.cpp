/*
 * Looks up a window by WM_CLASS on an X display and returns its title, with Xlib loaded through
 * dlopen on first use. Open binds the needed entry points once into a TXlib that the object keeps
 * for its life. CaptionOf opens a fresh display connection per call and installs a do-nothing
 * error handler. It walks the root's children and their children and reads the first match's
 * title. It then closes the connection and puts the previous handler back.
 */
#include "net/x11_window_finder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

#include <vector>

#include "platform/unique_handle.h"

// The Xlib entry points used here, resolved from libX11.so.6 at run time.
struct TX11WindowFinder::TXlib {
  TUniqueLibrary handle;
  decltype(&XOpenDisplay) OpenDisplay = nullptr;
  decltype(&XCloseDisplay) CloseDisplay = nullptr;
  decltype(&XDefaultRootWindow) RootOf = nullptr;
  decltype(&XQueryTree) QueryTree = nullptr;
  decltype(&XGetClassHint) GetClassHint = nullptr;
  decltype(&XFree) Free = nullptr;
  decltype(&XInternAtom) InternAtom = nullptr;
  decltype(&XGetWindowProperty) GetWindowProperty = nullptr;
  decltype(&XFetchName) FetchName = nullptr;
  decltype(&XSetErrorHandler) SetErrorHandler = nullptr;
};

namespace {

// A window may vanish between listing and reading it; Xlib's default handler
// would end the program for that.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

template <typename F>
bool Bind(void* handle, const char* name, F& out) {
  // The dlsym result is cast to the function pointer type. A missing symbol leaves out null, and
  // that makes the whole Open fail.
  out = reinterpret_cast<F>(dlsym(handle, name));
  return out != nullptr;
}

}  // namespace

TX11WindowFinder::TX11WindowFinder(QString display) : FDisplayName(std::move(display)) {}

TX11WindowFinder::~TX11WindowFinder() = default;

bool TX11WindowFinder::Open() {
  // After the first attempt the result is cached: a failed load or bind leaves the handle empty,
  // so later calls return false without retrying dlopen.
  if (FX) return FX->handle.Valid();
  FX = std::make_unique<TXlib>();
  // RTLD_LOCAL keeps libX11's symbols out of the global namespace. RTLD_NOW reports unresolved
  // symbols here rather than at the first call.
  FX->handle.Reset(dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL));
  if (!FX->handle) return false;
  void* lib = FX->handle.Get();
  const bool ok =
      Bind(lib, "XOpenDisplay", FX->OpenDisplay) && Bind(lib, "XCloseDisplay", FX->CloseDisplay) &&
      Bind(lib, "XDefaultRootWindow", FX->RootOf) && Bind(lib, "XQueryTree", FX->QueryTree) &&
      Bind(lib, "XGetClassHint", FX->GetClassHint) && Bind(lib, "XFree", FX->Free) &&
      Bind(lib, "XInternAtom", FX->InternAtom) && Bind(lib, "XGetWindowProperty", FX->GetWindowProperty) &&
      Bind(lib, "XFetchName", FX->FetchName) && Bind(lib, "XSetErrorHandler", FX->SetErrorHandler);
  // Any missing symbol drops the library, so a partly bound TXlib is not used.
  if (!ok) FX->handle.Reset();
  return ok;
}

std::optional<QString> TX11WindowFinder::CaptionOf(const QString& windowClass, int maxChars) {
  if (windowClass.isEmpty() || !Open()) return std::nullopt;
  const QByteArray name = FDisplayName.toLocal8Bit();
  // An empty name means XOpenDisplay(nullptr), which reads DISPLAY. When that is also empty there
  // is nothing to connect to.
  if (name.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY")) return std::nullopt;
  // A connection per look-up: a display server that went away since the last
  // tick then costs nothing but an empty result.
  TUniqueDisplay display(FX->OpenDisplay(name.isEmpty() ? nullptr : name.constData()),
                               TDisplayCloser{FX->CloseDisplay});
  if (!display) return std::nullopt;
  Display* dpy = display.Get();
  // The old handler is kept so that the process-wide Xlib handler can be restored after this call.
  const auto previousHandler = FX->SetErrorHandler(IgnoreXError);

  auto classMatches = [&](Window w) {
    XClassHint hint{nullptr, nullptr};
    // Zero means the window has no WM_CLASS property, and both strings stay null.
    if (!FX->GetClassHint(dpy, w, &hint)) return false;
    // Either the class part or the instance part of WM_CLASS may match; for example, windowClass
    // "winamp" matches class "Winamp".
    const bool match = (hint.res_class && windowClass.compare(QString::fromLocal8Bit(hint.res_class),
                                                              Qt::CaseInsensitive) == 0) ||
                       (hint.res_name && windowClass.compare(QString::fromLocal8Bit(hint.res_name),
                                                             Qt::CaseInsensitive) == 0);
    if (hint.res_name) FX->Free(hint.res_name);
    if (hint.res_class) FX->Free(hint.res_class);
    return match;
  };
  auto children = [&](Window w) {
    std::vector<Window> out;
    Window root = 0, parent = 0,* list = nullptr;
    unsigned int count = 0;
    // root and parent are not used. The child list comes in the server's stacking order,
    // bottom-most first, and is freed with XFree.
    if (FX->QueryTree(dpy, w, &root, &parent, &list, &count) && list) {
      out.assign(list, list + count);
      FX->Free(list);
    }
    return out;
  };
  auto titleOf = [&](Window w) {
    QString title;
    const Atom netName = FX->InternAtom(dpy, "_NET_WM_NAME", False);
    const Atom utf8 = FX->InternAtom(dpy, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // The length argument counts 32-bit units, so at most 16,384 bytes of _NET_WM_NAME are read
    // and a longer title is cut.
    if (FX->GetWindowProperty(dpy, w, netName, 0, 4096, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
      // A reply of another type or format is ignored. The title then stays empty, which sends it
      // to the WM_NAME fallback.
      if (type == utf8 && format == 8) title = QString::fromUtf8(reinterpret_cast<char*>(data), items);
      FX->Free(data);
    }
    if (title.isEmpty()) {
      char* legacy = nullptr;
      if (FX->FetchName(dpy, w, &legacy) && legacy) {
        title = QString::fromLocal8Bit(legacy);
        FX->Free(legacy);
      }
    }
    // A matching window without any title still yields an empty string, not nullopt.
    return title.left(maxChars);
  };

  std::optional<QString> found;
  // Top-level windows, and one level below them for window managers that
  // reparent client windows into frames.
  for (Window top : children(FX->RootOf(dpy))) {
    if (classMatches(top)) {
      found = titleOf(top);
      break;
    }
    for (Window inner : children(top)) {
      if (classMatches(inner)) {
        found = titleOf(inner);
        break;
      }
    }
    // The inner break only leaves the frame's children; this break ends the scan of the top-level
    // windows.
    if (found) break;
  }
  // Closed before our handler goes: closing syncs, and an error about a
  // window that vanished meanwhile may arrive only then.
  display.Reset();
  FX->SetErrorHandler(previousHandler);
  return found;
}
