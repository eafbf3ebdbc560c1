#pragma once
// A chain of identical IIR sections. The tag is written on the main thread and
// read by the capture thread (the master low-pass runs only while it is > 0),
// so it is atomic; everything else is used by one thread at a time: Ready is
// called only while the capture thread does not run the cascade (tag 0).

#include <atomic>
#include <memory>
#include <vector>

#include "audio/engine/iir_sections.h"
#include "audio/iir_filter.h"

class TIIRCascader {
 public:
  explicit TIIRCascader(TIIRFilterType type = TIIRFilterType::iftLPF, double fc1 = 0.0, unsigned blocks = 2);

  // Discards the sections and builds FBlocks new ones, each ready.
  void Ready();
  void Processing(int16_t* data, size_t frames);

  unsigned Blocks() const { return FBlocks; }
  void SetBlocks(unsigned blocks) { FBlocks = blocks; }
  double Fc1() const { return Ffc1; }
  void SetFc1(double fc) { Ffc1 = fc; }
  double Fc2() const { return Ffc2; }
  void SetFc2(double fc) { Ffc2 = fc; }
  TIIRFilterType FilterType() const { return FFilterType; }
  void SetFilterType(TIIRFilterType type) { FFilterType = type; }
  int Tag() const { return FTag.load(std::memory_order_acquire); }
  void SetTag(int tag) { FTag.store(tag, std::memory_order_release); }
  const std::vector<std::unique_ptr<TIIRFilter>>& Sections() const { return IIRs; }

 private:
  void ProcessingFused(int16_t* data, size_t frames);

  unsigned FBlocks;
  std::vector<std::unique_ptr<TIIRFilter>> IIRs;
  double Ffc1;
  double Ffc2 = 0.0;
  TIIRFilterType FFilterType;
  std::atomic<int> FTag{0};
  // The sections in the runner's form for one call (capture thread).
  std::vector<TIIRSection> FRun;
  std::vector<TIIRSection*> FOrder;
};
