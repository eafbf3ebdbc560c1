#include "audio/iir_cascader.h"

TIIRCascader::TIIRCascader(TIIRFilterType type, double fc1, unsigned blocks)
    : FBlocks(blocks), Ffc1(fc1), FFilterType(type) {}

void TIIRCascader::Ready() {
  IIRs.clear();
  for (unsigned i = 0; i < FBlocks; ++i) {
    auto section = std::make_unique<TIIRFilter>(FFilterType, Ffc1, Ffc2);
    section->Ready();
    IIRs.push_back(std::move(section));
  }
}

void TIIRCascader::Processing(int16_t* data, size_t frames) {
  for (auto& section : IIRs) section->Processing(data, frames);
}
