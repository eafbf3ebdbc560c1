/*
 * Builds the client's list of MP3 formats. Scan asks the compression manager for every format
 * tagged MPEG Layer III, and EnumProc, called once per format, hands Add the widened description
 * and the first 32 bytes of the format record. The copy functions check the index against the
 * current list before writing anything.
 */
#include "pavona/profile_list.h"

#include <algorithm>
#include <cstring>

#include "platform/acm/acm.h"

namespace {

// The driver's descriptions are 8-bit text; ours are ASCII, and any byte
// above it is taken as Latin-1.
std::u16string Widen(const char* text, size_t max) {
  std::u16string out;
  // Copying stops at the first zero or after max bytes. The unsigned char cast makes byte 0xE9
  // become unit 0x00E9 instead of a negative value.
  for (size_t i = 0; i < max && text[i] != '\0'; ++i) out.push_back(static_cast<unsigned char>(text[i]));
  return out;
}

// instance carries the list that Scan passed in; returning 1 lets the enumeration continue.
int EnumProc(HACMDRIVERID, ACMFORMATDETAILSA* details, uintptr_t instance, uint32_t) {
  auto* list = reinterpret_cast<TProfileList*>(instance);
  list->Add(Widen(details->szFormat, sizeof details->szFormat), reinterpret_cast<const uint8_t*>(details->pwfx));
  return 1;
}

}  // namespace

int32_t TProfileList::Scan() {
  // The list is cleared first, so a failed metric query leaves it empty and Scan returns 0.
  FEntries.clear();
  uint32_t maxSize = 0;
  if (acmMetrics(nullptr, ACM_METRIC_MAX_SIZE_FORMAT, &maxSize) != MMSYSERR_NOERROR) return 0;
  // A profile copies 32 bytes of each format, more than the MP3 record itself.
  std::vector<uint8_t> format(std::max<size_t>(maxSize, kRecordSize), 0);
  WAVEFORMATEX header{};
  header.wFormatTag = WAVE_FORMAT_MPEGLAYER3;
  // The enumeration filter reads the tag from the buffer's own header, so the tag must be written
  // there before the call.
  std::memcpy(format.data(), &header, sizeof header);

  ACMFORMATDETAILSA details{};
  details.cbStruct = sizeof details;
  details.dwFormatTag = WAVE_FORMAT_MPEGLAYER3;
  details.pwfx = reinterpret_cast<WAVEFORMATEX*>(format.data());
  details.cbwfx = static_cast<uint32_t>(format.size());
  // The enumeration's result code is ignored; the count reflects whatever formats were added.
  acmFormatEnumA(nullptr, &details, EnumProc, reinterpret_cast<uintptr_t>(this), ACM_FORMATENUMF_WFORMATTAG);
  return Count();
}

void TProfileList::Add(std::u16string name, const uint8_t* record) {
  Entry e;
  e.name = std::move(name);
  // The source buffer is at least kRecordSize bytes long, as sized in Scan, so this read stays
  // inside it.
  std::memcpy(e.record.data(), record, kRecordSize);
  FEntries.push_back(std::move(e));
}

bool TProfileList::CopyName(int32_t index, uint16_t* dest) const {
  if (index < 0 || index >= Count()) return false;
  const std::u16string& name = FEntries[static_cast<size_t>(index)].name;
  // Names longer than 128 units are cut, and dest must hold n + 1 units for the terminating zero.
  const size_t n = std::min(name.size(), kNameChars);
  for (size_t i = 0; i < n; ++i) dest[i] = name[i];
  dest[n] = 0;
  return true;
}

bool TProfileList::CopyRecord(int32_t index, void* dest) const {
  if (index < 0 || index >= Count()) return false;
  std::memcpy(dest, FEntries[static_cast<size_t>(index)].record.data(), kRecordSize);
  return true;
}
