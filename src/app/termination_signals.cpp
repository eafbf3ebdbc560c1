/*
 * Routes SIGTERM and SIGINT through a socket pair. The handler writes the signal number as one
 * byte, and a socket notifier on the read end emits Requested for each byte on the main thread.
 */
#include "app/termination_signals.h"

#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int gPipe[2] = {-1, -1};
}  // namespace

// Runs in signal context: only write(2) the number to the pipe.
void TTerminationSignals::Handler(int signalNumber) {
  const unsigned char n = static_cast<unsigned char>(signalNumber);
  [[maybe_unused]] const ssize_t written = ::write(gPipe[1], &n, 1);
}

TTerminationSignals::TTerminationSignals(QObject* parent) : QObject(parent), FNotifier(nullptr) {
  // If the pair cannot be made, no notifier or handlers are installed and both signals keep their
  // default action.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPipe) != 0) return;
  FNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(FNotifier, &QSocketNotifier::activated, this, [this] {
    unsigned char n = 0;
    while (::read(gPipe[0], &n, 1) == 1) emit Requested(n);
  });
  struct sigaction sa = {};
  sa.sa_handler = &TTerminationSignals::Handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

TTerminationSignals::~TTerminationSignals() {
  // Default handling is restored before the descriptors close, so no handler runs against a closed
  // descriptor.
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
  delete FNotifier;
  FNotifier = nullptr;
  for (int& fd : gPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}
