// SIGPIPE turned into EPIPE, without taking over a handler someone installed.
#include "platform/ignore_sigpipe.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace {

void OthersHandler(int) {}

TEST(IgnoreSigpipe, BrokenPipeReportsEpipeAndOthersHandlerStays) {
  struct sigaction saved {};
  ASSERT_EQ(sigaction(SIGPIPE, nullptr, &saved), 0);

  struct sigaction others {};
  others.sa_handler = OthersHandler;
  sigemptyset(&others.sa_mask);
  sigaction(SIGPIPE, &others, nullptr);
  IgnoreSigpipe();
  struct sigaction now {};
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, &OthersHandler);

  signal(SIGPIPE, SIG_DFL);
  IgnoreSigpipe();
  IgnoreSigpipe();  // a second call changes nothing
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[0]);
  errno = 0;
  EXPECT_EQ(::write(fds[1], "x", 1), -1);  // with SIGPIPE at its default the test would end here
  EXPECT_EQ(errno, EPIPE);
  ::close(fds[1]);

  sigaction(SIGPIPE, &saved, nullptr);
}

}  // namespace
