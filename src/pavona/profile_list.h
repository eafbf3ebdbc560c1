#pragma once
// The MP3 formats the codec offers, as the client sees them: a name and a
// 32-byte record (the 30-byte MP3 format plus the next two bytes).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TProfileList {
 public:
  static constexpr size_t kRecordSize = 32;
  static constexpr size_t kNameChars = 128;  // a name buffer holds this many units plus a zero

  // Replaces the list with the codec's current formats; returns the count.
  int32_t Scan();
  void Add(std::u16string name, const uint8_t* record);
  void Clear() { FEntries.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FEntries.size()); }

  // Both leave `dest` untouched and return false for an index outside the list.
  bool CopyName(int32_t index, uint16_t* dest) const;
  bool CopyRecord(int32_t index, void* dest) const;

 private:
  struct Entry {
    std::u16string name;
    std::array<uint8_t, kRecordSize> record;
  };
  std::vector<Entry> FEntries;
};
