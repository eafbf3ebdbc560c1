/*
 * Tests TRecordingSplit, which turns a split mode, a minute count and a clock function into the
 * byte length of the next part, and whose PartPath numbers the part files. The clock is injected
 * so each case can fix the time.
 */
#include "encode/recording_split.h"

#include <gtest/gtest.h>

namespace {

// One second is 44100 frames of 4 bytes, 176400 bytes, matching the 441 frames per 10 ms below.
constexpr uint64_t kSecond = TRecordingSplit::kBytesPerSecond;

}  // namespace

TEST(RecordingSplit, PartLengthFollowsTheModeAndTheClock) {
  const struct {
    const char* name;
    TRecordingSplit::TMode mode;
    int minutes;
    QTime clock;
    uint64_t bytes;
  } cases[] = {
      {"off", TRecordingSplit::TMode::Off, 5, QTime(10, 0), 0},
      {"every 5 minutes", TRecordingSplit::TMode::EveryMinutes, 5, QTime(10, 59, 59), 300 * kSecond},
      {"minutes below 1 count as 1", TRecordingSplit::TMode::EveryMinutes, 0, QTime(10, 0), 60 * kSecond},
      {"on the hour: a whole hour", TRecordingSplit::TMode::FullHour, 0, QTime(11, 0), 3600 * kSecond},
      {"30 s before the hour", TRecordingSplit::TMode::FullHour, 0, QTime(10, 59, 30), 30 * kSecond},
      // 10 ms is 441 frames; a cut always falls between whole frames.
      {"10 ms before the hour of the next day", TRecordingSplit::TMode::FullHour, 0, QTime(23, 59, 59, 990),
       (3600 * 1000 + 10) * 441 / 10 * 4},
      {"a cut just past the hour", TRecordingSplit::TMode::FullHour, 0, QTime(11, 0, 0, 3),
       (3600 * 1000 - 3) * 441 / 10 * 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QDateTime at(QDate(2026, 12, 13), c.clock);
    // The lambda always returns the same time, so PartBytes sees one fixed now.
    const TRecordingSplit split(c.mode, c.minutes, [at] { return at; });
    EXPECT_EQ(split.PartBytes(), c.bytes);
    // The 3 ms case gives 3599997 × 441 / 10 = 158759867 frames, because integer division drops
    // the 0.7, and the bytes stay a whole number of 4-byte frames.
    EXPECT_EQ(split.PartBytes() % 4, 0u);
  }
}

TEST(RecordingSplit, PartNamesSortInTheirOrder) {
  QStringList names;
  // Numbers are zero-padded to four digits, as -0001 shows, so parts 1 to 1000 sort correctly as
  // plain strings.
  for (int part : {1, 2, 9, 10, 99, 100, 1000}) names << TRecordingSplit::PartPath("/r/show (20261213 100000)", part);
  QStringList sorted = names;
  sorted.sort();
  EXPECT_EQ(sorted, names);
  EXPECT_EQ(names.first(), "/r/show (20261213 100000)-0001.wav");
}
