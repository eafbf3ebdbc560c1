// Only some of the loopback library's entry points: a loader must refuse it.
#include <cstdint>

extern "C" {
int32_t Ready() { return 1; }
int32_t RenderCount() { return 1; }
int32_t Init() { return 200000; }
int32_t Start() { return 1; }
}
