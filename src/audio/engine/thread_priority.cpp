/*
 * Sets nice −10 on the calling thread only, by passing its kernel thread id to setpriority.
 */
#include "audio/engine/thread_priority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

bool RaiseCurrentThreadPriority() {
  const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
  return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), -10) == 0;
}
