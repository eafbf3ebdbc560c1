// Bringing a remembered window size and position onto the screen at hand.
#include "app/window_placement.h"

#include <gtest/gtest.h>

namespace {

// Formats a rectangle as "x,y wxh" so a failing case prints the place it got beside its name.
std::string Show(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

}  // namespace

TEST(WindowPlacement, ClampsARememberedPlaceOntoTheWorkArea) {
  const QRect laptop(0, 0, 1280, 680);  // 1280x720 minus a 40 px panel at the bottom
  const QRect big(0, 0, 1920, 1040);
  const QSize frame(16, 38);  // 8 px each side; 30 px title + 8 px bottom
  const QSize minimum(700, 500);
  const QSize fallback(820, 600);
  // Each case fits `window` into `area` with the frame counted around it. A 1300x900 window from a
  // larger screen shrinks to 1280-16 by 680-38, that is 1264x642, and moves to 8,30 so the frame's
  // left edge and title bar start at the area's corner.
  struct Case {
    const char* name;
    QRect window, area;
    QRect expected;
  } cases[] = {
      {"fits: kept", QRect(100, 80, 820, 560), laptop, QRect(100, 80, 820, 560)},
      {"from a larger screen: shrunk and moved in", QRect(600, 300, 1300, 900), laptop,
       QRect(8, 30, 1264, 642)},
      {"off the right and bottom edge", QRect(1200, 650, 820, 560), laptop, QRect(452, 112, 820, 560)},
      {"off the left and top (negative)", QRect(-500, -200, 820, 560), laptop, QRect(8, 30, 820, 560)},
      {"on a second screen left of the first", QRect(-1500, 100, 820, 560), QRect(-1920, 0, 1920, 1040),
       QRect(-1500, 100, 820, 560)},
      {"smaller than the minimum: grows", QRect(100, 100, 300, 200), laptop, QRect(100, 100, 700, 500)},
      {"nothing remembered: default size, centred", QRect(), big, QRect(550, 231, 820, 600)},
      {"work area smaller than the minimum: top-left stays reachable", QRect(50, 50, 820, 600),
       QRect(0, 0, 640, 440), QRect(8, 30, 700, 500)},
  };
  for (const Case& c : cases) {
    // Off the right and bottom edge: x is held at 1280-8-820 = 452 and y at 680-8-560 = 112.
    // Centred: the 836x638 outer size in 1920x1040 starts at 542,201, and adding the frame's 8,30
    // gives 550,231.
    const QRect got = TWindowPlacement::Clamp(c.window, c.area, frame, minimum, fallback);
    EXPECT_EQ(got, c.expected) << c.name << ": " << Show(got);
  }
}

// The centre of 1500,100 800x600 is 1900,400, inside the second screen. A centre on no screen
// falls back to the first entry, and an empty list gives an empty rectangle.
TEST(WindowPlacement, ChoosesTheScreenHoldingTheWindowsCentre) {
  const QList<QRect> screens = {QRect(0, 0, 1366, 728), QRect(1366, 0, 1920, 1040)};
  EXPECT_EQ(TWindowPlacement::ScreenFor(QRect(1500, 100, 800, 600), screens), screens[1]);
  EXPECT_EQ(TWindowPlacement::ScreenFor(QRect(100, 100, 800, 600), screens), screens[0]);
  // A screen that went away: the primary one.
  EXPECT_EQ(TWindowPlacement::ScreenFor(QRect(4000, 100, 800, 600), screens), screens[0]);
  EXPECT_TRUE(TWindowPlacement::ScreenFor(QRect(0, 0, 10, 10), {}).isEmpty());
}
