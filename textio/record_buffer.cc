// Record buffer: the output record under construction, shared by every output statement.
#include "textio/record_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace textio {
namespace {

constexpr std::size_t kFirstCapacity = 400;
constexpr std::size_t kSecondCapacity = 1024;
char g_first_record[kFirstCapacity];
char* g_record = g_first_record;
std::size_t g_record_capacity = kFirstCapacity;

}  // namespace

// Returns room for n bytes at position, growing the record when needed; null when the record would
// pass kMaxRecordLength or allocation fails, with the old buffer left as it was.
char* record_space(std::size_t position, std::size_t n) {
  if (n > kMaxRecordLength || position > kMaxRecordLength - n) return nullptr;
  const std::size_t need = position + n;
  if (need > g_record_capacity) {
    // The static first buffer grows to 1024, then doubles: position 1000 with n 100 needs 1100, so
    // 1024 becomes 2048.
    std::size_t capacity =
        g_record_capacity == kFirstCapacity ? kSecondCapacity : g_record_capacity;
    while (capacity < need) {
      if (capacity > SIZE_MAX / 2) return nullptr;
      capacity *= 2;
    }
    char* grown = static_cast<char*>(std::malloc(capacity));
    if (!grown) return nullptr;
    // Only the bytes before position are kept; anything past it is not copied.
    std::memcpy(grown, g_record, position);
    if (g_record != g_first_record) std::free(g_record);
    g_record = grown;
    g_record_capacity = capacity;
  }
  return g_record + position;
}

const char* record_data() { return g_record; }
std::size_t record_capacity() { return g_record_capacity; }

// Frees a grown buffer and goes back to the static one.
void reset_record_buffer_for_testing() {
  if (g_record != g_first_record) std::free(g_record);
  g_record = g_first_record;
  g_record_capacity = kFirstCapacity;
}

}  // namespace textio
