#pragma once
// The one owner of a C handle that is not a plain heap object: a file
// descriptor, a stdio FILE, a dlopen handle, an X11 display connection. It
// closes its handle exactly once, when it is destroyed or reset; copying is
// not possible, moving hands the handle (and the deleter) over.
//
// `Deleter` is called with a valid handle only. It may carry state (the X11
// closer holds the XCloseDisplay it resolved at run time).
//
// Header-only and free of Qt, so that libpavona.so and the encoder programs
// can use it without linking any library of ours.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

template <typename T, typename Deleter, T Invalid = T{}>
class TUniqueHandle {
 public:
  TUniqueHandle() = default;
  explicit TUniqueHandle(T handle, Deleter deleter = Deleter()) noexcept
      : FHandle(handle), FDeleter(std::move(deleter)) {}
  ~TUniqueHandle() { Reset(); }

  TUniqueHandle(const TUniqueHandle&) = delete;
  TUniqueHandle& operator=(const TUniqueHandle&) = delete;
  TUniqueHandle(TUniqueHandle&& other) noexcept
      : FHandle(other.Release()), FDeleter(std::move(other.FDeleter)) {}
  TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
    if (this != &other) {
      Reset(other.Release());  // our own handle goes with our own deleter
      FDeleter = std::move(other.FDeleter);
    }
    return *this;
  }

  T Get() const noexcept { return FHandle; }
  bool Valid() const noexcept { return FHandle != Invalid; }
  explicit operator bool() const noexcept { return Valid(); }

  // Gives the handle up without closing it: the caller closes it now (and
  // can then see the result of closing, as fclose reports a failed flush).
  T Release() noexcept { return std::exchange(FHandle, Invalid); }

  // Closes the current handle, if any, and takes `handle`.
  void Reset(T handle = Invalid) noexcept {
    const T old = std::exchange(FHandle, handle);
    if (old != Invalid) FDeleter(old);
  }

  Deleter& GetDeleter() noexcept { return FDeleter; }

 private:
  T FHandle = Invalid;
  [[no_unique_address]] Deleter FDeleter{};
};

struct TFdCloser {
  void operator()(int fd) const noexcept { ::close(fd); }
};
struct TFileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
struct TLibraryCloser {
  void operator()(void* library) const noexcept { ::dlclose(library); }
};

// Xlib's display, closed through the XCloseDisplay that was resolved with the
// library (Xlib is loaded at run time, so nothing here links it).
struct _XDisplay;
struct TDisplayCloser {
  int (*CloseDisplay)(_XDisplay*) = nullptr;
  void operator()(_XDisplay* display) const noexcept {
    if (CloseDisplay) CloseDisplay(display);
  }
};

using TUniqueFd = TUniqueHandle<int, TFdCloser, -1>;
using TUniqueFile = TUniqueHandle<std::FILE*, TFileCloser>;
using TUniqueLibrary = TUniqueHandle<void*, TLibraryCloser>;
using TUniqueDisplay = TUniqueHandle<_XDisplay*, TDisplayCloser>;
