// The profile list behind ScanFormat/GetFormat.

#include "pavona/profile_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// Calling Scan a second time must give the same count, and Count must match it, so Scan replaces
// the list rather than appending to it.
TEST(ProfileList, ScanReplacesTheListWithTheCodecFormats) {
  TProfileList list;
  const int32_t first = list.Scan();
  ASSERT_GT(first, 0);
  EXPECT_EQ(list.Scan(), first);
  EXPECT_EQ(list.Count(), first);

  // 129 units leaves room for the longest name, which is cut to 128 units, plus its zero
  // terminator.
  std::array<uint16_t, 129> name{};
  ASSERT_TRUE(list.CopyName(0, name.data()));
  const std::u16string text(reinterpret_cast<const char16_t*>(name.data()));
  EXPECT_EQ(text, u"320 kBit/s, 48,000 Hz, Stereo");
  std::array<uint8_t, 32> record{};
  ASSERT_TRUE(list.CopyRecord(0, record.data()));
  // memcpy reads the 16-bit fields from the raw bytes without an aligned cast; cbSize sits at byte
  // 16 in the standard WAVEFORMATEX layout.
  uint16_t tag, cbSize;
  std::memcpy(&tag, record.data(), 2);
  std::memcpy(&cbSize, record.data() + 16, 2);
  EXPECT_EQ(tag, 85);
  EXPECT_EQ(cbSize, 12);
}

TEST(ProfileList, LongNamesAreCutTo128UnitsAndBadIndexesTouchNothing) {
  TProfileList list;
  const std::array<uint8_t, 32> record{};
  list.Add(std::u16string(300, u'x'), record.data());
  list.Add(std::u16string(128, u'y'), record.data());

  std::array<uint16_t, 200> buffer;
  // Filling with 0xFFFF shows exactly which units CopyName wrote: for the 300-unit name, 128 units
  // and a terminator, with unit 129 untouched.
  buffer.fill(0xFFFF);
  ASSERT_TRUE(list.CopyName(0, buffer.data()));
  for (size_t i = 0; i < 128; ++i) ASSERT_EQ(buffer[i], u'x') << i;
  EXPECT_EQ(buffer[128], 0);
  EXPECT_EQ(buffer[129], 0xFFFF);

  buffer.fill(0xFFFF);
  ASSERT_TRUE(list.CopyName(1, buffer.data()));
  EXPECT_EQ(buffer[127], u'y');
  EXPECT_EQ(buffer[128], 0);

  buffer.fill(0xFFFF);
  EXPECT_FALSE(list.CopyName(2, buffer.data()));
  EXPECT_FALSE(list.CopyName(-1, buffer.data()));
  EXPECT_FALSE(list.CopyRecord(2, buffer.data()));
  EXPECT_EQ(buffer[0], 0xFFFF);
}

}  // namespace
