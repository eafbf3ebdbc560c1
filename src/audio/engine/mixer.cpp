/*
 * Mixes sources into 44,100 Hz interleaved stereo 16-bit on read. Each source sits in a TInput
 * that either reads it straight through or resamples it, keeping converted frames that a read did
 * not take. The input list is an immutable vector behind an atomic shared_ptr. Adding and removing
 * copy it, edit the copy and compare-exchange it in. GetData loads one snapshot per call, which
 * keeps its inputs alive through the read even if they are removed meanwhile.
 */
#include "audio/engine/mixer.h"

#include <algorithm>
#include <cstring>

#include "audio/engine/resampler.h"

struct TMixer::TInput {
  // `direct` is declared before `resampler`, so it is set first and can choose the resampler's
  // arguments.
  explicit TInput(std::shared_ptr<TMixerSource> s)
      : source(std::move(s)),
        direct(source->Rate() == 44100 && source->Channels() == 2),
        resampler(direct ? TResampler(44100, 2) : TResampler(source->Rate(), source->Channels())) {}

  // Reading thread: `frames` stereo frames into `out`; returns frames produced.
  size_t Pull(int16_t* out, size_t frames) {
    if (direct) return source->ReadFrames(out, frames);
    if (!resampler.Valid()) return 0;
    const int channels = source->Channels();
    while (pending.size() - head < frames * 2) {
      // Ask for what the missing output needs at the source's rate, plus a little.
      const size_t missing = frames - (pending.size() - head) / 2;
      // Example: a 48,000 Hz source missing 441 output frames asks for 441·48000/44100 + 16 = 496
      // frames.
      const size_t want = missing * source->Rate() / 44100 + 16;
      in.resize(want * channels);
      const size_t got = source->ReadFrames(in.data(), want);
      // The source has nothing now; the frames still missing stay zero in GetData's buffer.
      if (got == 0) break;
      conv.resize((resampler.OutFramesFor(got) + 16) * 2);
      const size_t made = resampler.Convert(in.data(), got, conv.data(), conv.size() / 2);
      // The consumed front is dropped only when new data is appended, not on every read.
      if (head > 0) {
        pending.erase(pending.begin(), pending.begin() + head);
        head = 0;
      }
      pending.insert(pending.end(), conv.begin(), conv.begin() + made * 2);
    }
    const size_t n = std::min(frames, (pending.size() - head) / 2);
    std::copy_n(pending.begin() + head, n * 2, out);
    head += n * 2;
    if (head == pending.size()) pending.clear(), head = 0;
    return n;
  }

  std::shared_ptr<TMixerSource> source;
  bool direct;
  TResampler resampler;
  std::vector<int16_t> in, conv;
  std::vector<int16_t> pending;  // converted, unread from `head` on
  size_t head = 0;
};

TMixer::TMixer() : FInputs(std::make_shared<const TInputs>()) {}
TMixer::~TMixer() = default;

void TMixer::AddChannel(std::shared_ptr<TMixerSource> source) {
  if (!source) return;
  auto input = std::make_shared<TInput>(std::move(source));
  auto current = FInputs.load();
  for (;;) {
    auto next = std::make_shared<TInputs>(*current);
    next->push_back(input);
    // On failure `current` is reloaded with the newer list, so the next pass copies that one; the
    // weak exchange may also fail spuriously, hence the loop.
    if (FInputs.compare_exchange_weak(current, std::shared_ptr<const TInputs>(std::move(next)))) return;
  }
}

// Drops every input holding this source; an unknown pointer just republishes the same list.
void TMixer::RemoveChannel(const TMixerSource* source) {
  auto current = FInputs.load();
  for (;;) {
    auto next = std::make_shared<TInputs>();
    for (const auto& input : *current)
      if (input->source.get() != source) next->push_back(input);
    if (FInputs.compare_exchange_weak(current, std::shared_ptr<const TInputs>(std::move(next)))) return;
  }
}

size_t TMixer::ChannelCount() const { return FInputs.load()->size(); }

size_t TMixer::GetData(void* buffer, size_t bytes) {
  // Zeroing first makes short reads, and a trailing part below 4 bytes, silent: 10 bytes give 2
  // frames and 2 zero bytes.
  std::memset(buffer, 0, bytes);
  const size_t frames = bytes / 4;
  auto inputs = FInputs.load();
  if (inputs->empty() || frames == 0) return bytes;
  auto* out = static_cast<int16_t*>(buffer);
  if (inputs->size() == 1) {
    (*inputs)[0]->Pull(out, frames);
    return bytes;
  }
  // Sums in 32 bits and clamps once: 30000 and 10000 give 40000, written as 32767.
  std::vector<int32_t> sum(frames * 2, 0);
  std::vector<int16_t> part(frames * 2);
  for (const auto& input : *inputs) {
    const size_t got = input->Pull(part.data(), frames);
    for (size_t i = 0; i < got * 2; ++i) sum[i] += part[i];
  }
  for (size_t i = 0; i < frames * 2; ++i) out[i] = static_cast<int16_t>(std::clamp(sum[i], -32768, 32767));
  return bytes;
}
