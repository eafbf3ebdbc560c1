#pragma once
// One result of a listener poll, delivered to the monitor on the
// user-interface thread. W: 0 listed in the Ladio index (V 0/1, Record the
// own programme's pairs when V is 1), 1 current, 2 cumulative, 3 maximum
// listeners, 4 end of the poll.

#include <QMetaType>

#include "community/ladio_record.h"

struct TMonitorMessage {
  TMonitorMessage() = default;
  TMonitorMessage(int w, qint32 v, TLadioRecord record = {}) : W(w), V(v), Record(std::move(record)) {}
  int W = 0;
  qint32 V = 0;
  TLadioRecord Record;
};

Q_DECLARE_METATYPE(TMonitorMessage)
