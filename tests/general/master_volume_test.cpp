// The master volume track bar's positions and the gain texts they show.
#include "general/master_volume.h"

#include <gtest/gtest.h>

namespace {

// A negative position shows a positive gain in hundredths of a dB: -650 shows "6.5" and 1 shows
// "-0.01". Typed text maps back with clamping to -3000..9000; "0.005" rounds to 0, and unreadable
// text gives 0.
TEST(MasterVolume, TextAndPosition) {
  struct Case {
    int position;
    const char* text;
  } shown[] = {{0, "0"}, {-600, "6"}, {-650, "6.5"}, {1, "-0.01"}, {9000, "-90"}, {-3000, "30"}};
  for (const Case& c : shown) EXPECT_EQ(master_volume::TextForPosition(c.position), c.text) << c.position;

  struct Typed {
    const char* text;
    int position;
  } typed[] = {{"6", -600}, {" -12.5 ", 1250}, {"abc", 0}, {"", 0}, {"100", -3000}, {"-200", 9000}, {"0.005", 0}};
  for (const Typed& t : typed) EXPECT_EQ(master_volume::PositionForText(t.text), t.position) << t.text;
}

}  // namespace
