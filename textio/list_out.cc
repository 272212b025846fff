// List-directed output: values written in their type's layout, records of about 80 characters.
#include "textio/list_out.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "textio/decimal.h"
#include "textio/io_state.h"
#include "textio/record_buffer.h"
#include "textio/statement.h"
#include "textio/unit.h"

namespace textio {
namespace {

constexpr std::size_t kRecordLimit = 80;  // decides only when an item starts a new record
constexpr std::size_t kExponentDigits = 3;

std::size_t g_position = 0;  // characters of the record being built

Unit& statement_unit() { return *current_statement().unit; }

// Hands the record to the unit; a write that fails (only a named file's can be seen) is
// reported under "list out".
integer write_list_record() {
  const Failure f = unit_write_record(statement_unit(), record_data(), g_position);
  g_position = 0;
  return f ? fail(f, "list out") : 0;
}

// Ends the current record unless it is empty.
integer end_nonempty_record() { return g_position == 0 ? 0 : write_list_record(); }

// Appends `size` bytes; 113 when the record buffer cannot grow.
integer append(const char* bytes, std::size_t size) {
  char* room = record_space(g_position, size);
  if (!room) return fail(Error::out_of_free_space, "malloc failure");
  std::memcpy(room, bytes, size);
  g_position += size;
  return 0;
}

integer make_room_for(std::size_t length) {
  return g_position + length >= kRecordLimit ? end_nonempty_record() : 0;
}

integer put_integer(integer value) {
  char text[16];
  std::size_t size = 0;
  text[size++] = ' ';
  std::int64_t magnitude = value;
  if (magnitude < 0) {
    text[size++] = '-';
    magnitude = -magnitude;
  }
  char digits[20];
  const auto count =
      static_cast<std::size_t>(write_digits(static_cast<std::uint64_t>(magnitude), digits));
  // The fit test counts the digits only, not the blank or the sign.
  if (const integer status = make_room_for(count); status != 0) return status;
  std::memcpy(text + size, digits, count);
  return append(text, size + count);
}

integer put_character(const char* bytes, std::size_t length) {
  if (const integer status = make_room_for(length); status != 0) return status;
  if (g_position == 0) {
    if (const integer status = append(" ", 1); status != 0) return status;
  }
  return append(bytes, length);
}

integer put_real(float value) {
  const RealText text = real_text(value);
  if (const integer status = make_room_for(text.size); status != 0) return status;
  return append(text.text, text.size);
}

integer write_items(const integer* type, const integer* count, char* address, ftnlen length) {
  const auto size = static_cast<std::size_t>(length > 0 ? length : 0);
  for (integer i = 0; i < *count; ++i) {
    const char* item = address + static_cast<std::size_t>(i) * size;
    integer status;
    switch (*type) {
      case kTypeInteger: {
        integer value;
        std::memcpy(&value, item, sizeof value);
        status = put_integer(value);
        break;
      }
      case kTypeReal: {
        float value;
        std::memcpy(&value, item, sizeof value);
        status = put_real(value);
        break;
      }
      case kTypeCharacter:
        status = put_character(item, size);
        break;
      default:
        return fail(Error::unknown_item_type, "unknown type in lio");
    }
    if (status != 0) return status;
  }
  return 0;
}

}  // namespace

RealText real_text(float value) {
  RealText r{};
  std::size_t size = 0;
  double magnitude = static_cast<double>(value);  // exact
  r.text[size++] = ' ';
  if (magnitude < 0) {
    r.text[size++] = '-';
    magnitude = -magnitude;
  } else {
    r.text[size++] = ' ';
  }
  if (magnitude == 0) {
    r.text[size++] = '0';
    r.text[size++] = '.';
    r.size = size;
    return r;
  }
  char g[32];
  if (std::isnan(magnitude) || std::isinf(magnitude)) {
    // Written by this layer, the same on every platform (no "-NAN"; no "1.#INF").
    std::strcpy(g, std::isnan(magnitude) ? "NAN" : "INF");
  } else {
    std::snprintf(g, sizeof g, "%.9G", magnitude);
  }
  const bool is_number = g[0] >= '0' && g[0] <= '9';
  const char* exponent = std::strchr(g, 'E');
  const std::size_t mantissa = exponent ? static_cast<std::size_t>(exponent - g) : std::strlen(g);
  std::memcpy(r.text + size, g, mantissa);
  size += mantissa;
  if (is_number && !std::memchr(g, '.', mantissa)) r.text[size++] = '.';
  if (exponent) {
    r.text[size++] = 'E';
    r.text[size++] = exponent[1];  // its sign
    const char* digits = exponent + 2;
    // The C library writes at least two exponent digits; this layer writes three.
    for (std::size_t n = std::strlen(digits); n < kExponentDigits; ++n) r.text[size++] = '0';
    const std::size_t n = std::strlen(digits);
    std::memcpy(r.text + size, digits, n);
    size += n;
  }
  r.size = size;
  return r;
}

integer s_wsle(const cilist* list) {
  begin_statement(list, /*writing=*/true);
  g_position = 0;
  if (const integer status = connect_statement_unit(list, false); status != 0) return status;
  Unit& u = statement_unit();
  if (const integer status = open_statement_stream(u, /*writing=*/true); status != 0) {
    return status;
  }
  if (!u.last_was_write) {
    if (const Failure f = switch_to_writing(u)) return fail(f, "list output start");
  }
  current_statement().lio = write_items;
  return 0;
}

integer e_wsle() {
  end_statement();
  return write_list_record();
}

}  // namespace textio
