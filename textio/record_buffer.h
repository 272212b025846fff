// Record buffer: the one buffer, for the whole run, in which every output statement (formatted and
// list-directed) builds its record before the record goes to the unit's stream.
//
// Its capacity starts at 400 bytes, becomes 1024 the first time more is needed, and then doubles
// until the request fits; the content is kept. No record passes 1 MiB: a format such as
// (F2000000000.0) would otherwise ask for 2 GB, and the program's own records are 1,000
// characters at most.
//   record_space(0, 1 << 20) -> room;  record_space(1, 1 << 20) -> null
#ifndef TEXTIO_RECORD_BUFFER_H_
#define TEXTIO_RECORD_BUFFER_H_

#include <cstddef>

namespace textio {

inline constexpr std::size_t kMaxRecordLength = std::size_t{1} << 20;

// Room for `n` bytes at `position` (the bytes before it kept), or null when memory runs out or the
// record would pass kMaxRecordLength; the caller reports error 113 "malloc failure".
char* record_space(std::size_t position, std::size_t n);
const char* record_data();
std::size_t record_capacity();

// Test support: back to the first 400 bytes.
void reset_record_buffer_for_testing();

}  // namespace textio

#endif  // TEXTIO_RECORD_BUFFER_H_
