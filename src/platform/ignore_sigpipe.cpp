/*
 * Sets SIGPIPE to ignored only while its current action is the plain default; any handler or
 * existing ignore is left as it is.
 */
#include "platform/ignore_sigpipe.h"

#include <signal.h>

void IgnoreSigpipe() {
  struct sigaction current {};
  if (sigaction(SIGPIPE, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}
