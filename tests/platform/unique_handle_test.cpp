// The owner of C handles: each handle closed exactly once, moves hand it over.
#include "platform/unique_handle.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace {

struct TRecordingCloser {
  std::vector<int>* Closed = nullptr;
  void operator()(int handle) const { Closed->push_back(handle); }
};
using TRecorded = TUniqueHandle<int, TRecordingCloser, -1>;

TEST(UniqueHandle, MovesHandOverAndEveryHandleClosesOnce) {
  std::vector<int> closed;
  {
    TRecorded a(3, {&closed});
    TRecorded b(std::move(a));
    EXPECT_FALSE(a.Valid());
    EXPECT_EQ(b.Get(), 3);

    TRecorded c(5, {&closed});
    c = std::move(b);  // 5 goes at once, 3 moves on
    EXPECT_EQ(closed, std::vector<int>{5});
    TRecorded& alias = c;
    c = std::move(alias);  // moving onto itself keeps the handle open
    EXPECT_EQ(c.Get(), 3);

    TRecorded d(7, {&closed});
    EXPECT_EQ(d.Release(), 7);  // given up: the caller closes it
    d.Reset(9);
    d.Reset();
    d.Reset();  // nothing left to close
    EXPECT_EQ(closed, (std::vector<int>{5, 9}));

    TRecorded empty;
    EXPECT_FALSE(empty);
  }
  EXPECT_EQ(closed, (std::vector<int>{5, 9, 3}));
}

bool FdOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

TEST(UniqueHandle, RealDescriptorsAndFilesAreClosed) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
  {
    TUniqueFd read(fds[0]);
    std::vector<TUniqueFd> owners;
    owners.push_back(TUniqueFd(fds[1]));
    owners.emplace_back();  // the vector moves its elements as it grows
    EXPECT_TRUE(FdOpen(fds[0]));
    EXPECT_TRUE(FdOpen(fds[1]));
    owners.clear();
    EXPECT_FALSE(FdOpen(fds[1]));
    EXPECT_TRUE(FdOpen(fds[0]));
  }
  EXPECT_FALSE(FdOpen(fds[0]));

  TUniqueFile file(std::tmpfile());
  ASSERT_TRUE(file);
  const int fileFd = fileno(file.Get());
  TUniqueFile other = std::move(file);
  EXPECT_TRUE(FdOpen(fileFd));
  other.Reset();
  EXPECT_FALSE(FdOpen(fileFd));
}

int gDisplaysClosed = 0;
int CountClose(_XDisplay*) { return ++gDisplaysClosed; }

TEST(UniqueHandle, DeleterStateTravelsWithTheHandle) {
  auto* fake = reinterpret_cast<_XDisplay*>(&gDisplaysClosed);
  TUniqueDisplay target;  // no closer of its own
  {
    TUniqueDisplay source(fake, TDisplayCloser{&CountClose});
    target = std::move(source);
  }
  EXPECT_EQ(gDisplaysClosed, 0);
  target.Reset();
  EXPECT_EQ(gDisplaysClosed, 1);
}

}  // namespace
