#pragma once
// The encoded-data event of an encoder: Sender is the encoder, Buffer its
// encoded bytes, Bytes their count (always > 0). The buffer belongs to the
// encoder and is reused as soon as the event returns, so a receiver copies it.
// Fired on the thread that encodes (capture thread or an encoder's reader).

#include <cstdint>
#include <functional>

using TEncodeEvent = std::function<void(void* Sender, const void* Buffer, int32_t Bytes)>;

// Where an encoder puts its output. Every encoder here is used with edMemory.
enum class TEncodeDestination : uint8_t { edFile = 0, edMemory = 1 };
