// The program's two format texts, kept as the program keeps them: the row format runs straight
// into the header format, with no NUL between, so a format parser must stop at the row format's
// closing parenthesis. \x02 delimits a literal (the comma between the row's fields).
#ifndef TESTS_TEXTIO_PROGRAM_FORMATS_H_
#define TESTS_TEXTIO_PROGRAM_FORMATS_H_

inline constexpr char kFormats[] = "(F8.4,99(\x02,\x02,F8.2))(100(A10))";
inline constexpr const char* kRowFormat = kFormats;          // 19 characters
inline constexpr const char* kHeaderFormat = kFormats + 19;  // 10 characters
static_assert(sizeof kFormats == 19 + 10 + 1);

#endif  // TESTS_TEXTIO_PROGRAM_FORMATS_H_
