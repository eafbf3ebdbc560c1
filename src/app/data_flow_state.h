#pragma once
// What the data-flow diagram shows at one moment: each stage of the signal
// from the inputs to the server and the save files, whether it is on, and its
// level where one is measured. Filled on the main thread from the core.

#include <QList>
#include <QString>

struct TDataFlowNode {
  QString Name;
  bool On = false;
  int Level = -1;  // 0..100 (meter scale), -1: not measured here
  QString Detail;  // a second line: mode, address, file
};

struct TDataFlowState {
  QList<TDataFlowNode> Sources;  // live input and the three mixers feeding the master
  QList<TDataFlowNode> Effects;  // in processing order
  TDataFlowNode Master;
  TDataFlowNode Encoder;
  QList<TDataFlowNode> Outputs;  // server, save files
};
