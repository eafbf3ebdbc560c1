#pragma once
// The copies of the master signal waiting for the meter tick, newest last. The
// sink appends one block per captured buffer (and keeps only the newest few);
// the tick takes fixed-size pieces from the head. Main thread only.

#include <QByteArray>
#include <deque>

using TMeterQueue = std::deque<QByteArray>;

// Fills out with exactly len bytes taken from the oldest blocks. A block that
// yields less than was still missing is used up and removed; a block read only
// in part keeps its unread rest at the head. Returns false when the queue runs
// dry first; the bytes consumed on the way are gone.
bool GatherMeterBytes(TMeterQueue& queue, char* out, int len);
