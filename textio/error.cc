// Error messages of the text I/O layer, in the order of their numbers.
#include "textio/error.h"

namespace textio {
namespace {

// Entry i holds the message of error number kFirst + i, so the order is the numbering: inserting
// or removing an entry shifts every later message onto the wrong number. Numbers 109 and 114 share
// one text on purpose.
constexpr const char* kMessages[] = {
    "error in format",                                                     // 100
    "illegal unit number",                                                 // 101
    "formatted io not allowed",                                            // 102
    "unformatted io not allowed",                                          // 103
    "direct io not allowed",                                               // 104
    "sequential io not allowed",                                           // 105
    "can't backspace file",                                                // 106
    "null file name",                                                      // 107
    "can't stat file",                                                     // 108
    "unit not connected",                                                  // 109
    "off end of record",                                                   // 110
    "truncation failed in endfile",                                        // 111
    "incomprehensible list input",                                         // 112
    "out of free space",                                                   // 113
    "unit not connected",                                                  // 114
    "read unexpected character",                                           // 115
    "bad logical input field",                                             // 116
    "bad variable type",                                                   // 117
    "bad namelist name",                                                   // 118
    "variable not in namelist",                                            // 119
    "no end record",                                                       // 120
    "variable count incorrect",                                            // 121
    "subscript for scalar variable",                                       // 122
    "invalid array section",                                               // 123
    "substring out of bounds",                                             // 124
    "subscript out of bounds",                                             // 125
    "can't read file",                                                     // 126
    "can't write file",                                                    // 127
    "'new' file exists",                                                   // 128
    "can't append to file",                                                // 129
    "non-positive record number",                                          // 130
    "I/O started while already doing I/O",                                 // 131
    "Temporary file name (TMPDIR?) too long",                              // 132
    "another run is writing this file",                                    // 133
    "outside 0 <= h < 1 (0.05 for 5 %)",                                   // 134
    "not above 0 (the second row's time must be later than the first's)",  // 135
    "CR-only line ends: save it with CR LF or LF",                         // 136
};
// The number of the table's first entry, 100.
constexpr int kFirst = static_cast<int>(Error::bad_format);
// The number of the table's last entry, from the array's length: 100 + 37 entries − 1 = 136.
constexpr int kLast = kFirst + int{sizeof kMessages / sizeof kMessages[0]} - 1;
// Breaks the build when the table's length and the enum's last tabled number disagree, for example
// when a message is added without its enumerator. It cannot notice two entries swapped.
static_assert(kLast == static_cast<int>(Error::cr_only_line_ends),
              "one message for every number of the table");

}  // namespace

// Looks up a message by position alone, so the caller must already know the number is one of the
// layer's own and not a platform code, since a Failure's from_platform() says which table applies.
const char* error_message(int n) {
  // Numbers outside 100..136 get null instead of reading past the array: end_of_file (−1),
  // unknown_item_type (204) and zero.
  if (n < kFirst || n > kLast) return nullptr;
  // For n = 127 the index is 27, giving "can't write file".
  return kMessages[n - kFirst];
}

}  // namespace textio
