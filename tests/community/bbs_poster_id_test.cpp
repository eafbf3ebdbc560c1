// Poster IDs: stable for one address during a day, different on the next.
#include "community/bbs_poster_id.h"

#include <gtest/gtest.h>

TEST(BBSPosterID, KeyIsTheAddressNumberThenMonthAndDay) {
  const QDate day(2026, 3, 7);
  EXPECT_EQ(PosterIDKey("192.168.1.10", day), "02000307");  // 168 + 2 + 30
  EXPECT_EQ(PosterIDKey("10.255.255.255", day), "15300307");
  EXPECT_EQ(PosterIDKey("::ffff:192.168.1.10", day), "02000307");
  EXPECT_EQ(PosterIDKey("a.x.y.z", day), "00000307");  // parts that are not numbers count 0
  EXPECT_EQ(PosterIDKey("::1", day), "00000307");
}

TEST(BBSPosterID, SameAddressSameDayKeepsItsIDNextDayChangesIt) {
  const QDate day(2026, 12, 13);
  const QString id = MakePosterID("192.168.1.10", day);
  EXPECT_EQ(id.size(), 11);
  EXPECT_EQ(MakePosterID("192.168.1.10", day), id);
  EXPECT_NE(MakePosterID("192.168.1.10", day.addDays(1)), id);
  EXPECT_NE(MakePosterID("192.168.1.11", day), id);
  EXPECT_NE(MakePosterID("192.168.1.10", day.addYears(1)), id);  // the salt follows the year
  EXPECT_FALSE(id.contains(QStringLiteral("0200")));
}
