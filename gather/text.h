// Text helpers for the readers and writers: lines with their numbers, fields, case-blind
// comparison, and the quoting and cleaning the manifest needs.
//
//   split_lines("a\r\nb\nc") -> {"a", "b", "c"}   (LF, CR LF or a lone CR end a line; a UTF-8 byte
//                                                 order mark at the start is dropped)
//   fields("1.0, 2.0;3\t4", ",; \t") -> {"1.0", "2.0", "3", "4"}   (empty fields dropped)
//   csv_field("a,b") -> "\"a,b\"";  csv_field("say \"x\"") -> "\"say \"\"x\"\"\""
//   clean_text("A\tB\xff") -> "A B?"              (control characters and invalid UTF-8 replaced)
#ifndef GATHER_TEXT_H_
#define GATHER_TEXT_H_

#include <string>
#include <string_view>
#include <vector>

namespace gather {

// What ends a folder in a path: Windows takes the backslash too.
#if defined(_WIN32)
inline constexpr std::string_view kFolderSeparators = "/\\";
#else
inline constexpr std::string_view kFolderSeparators = "/";
#endif

// Line i of the result is line i + 1 of the file.
std::vector<std::string_view> split_lines(std::string_view content);
std::vector<std::string_view> fields(std::string_view line, std::string_view separators);
// Calls f(field) for each field of `line`, as fields() would return them, without a vector.
template <typename F>
void for_each_field(std::string_view line, std::string_view separators, F f) {
  bool separator[256] = {};
  for (const char c : separators) separator[static_cast<unsigned char>(c)] = true;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && separator[static_cast<unsigned char>(line[i])]) ++i;
    const std::size_t begin = i;
    while (i < line.size() && !separator[static_cast<unsigned char>(line[i])]) ++i;
    if (i > begin) f(line.substr(begin, i - begin));
  }
}
std::string_view trim(std::string_view text);
std::string upper(std::string_view text);  // ASCII letters only
bool starts_with_nocase(std::string_view text, std::string_view prefix);
// The position of `word` in `text`, case ignored, or npos.
std::size_t find_nocase(std::string_view text, std::string_view word, std::size_t from = 0);
// Runs of blanks and tabs become one blank, and the ends are trimmed.
std::string collapse_blanks(std::string_view text);
std::string clean_text(std::string_view text);
// The length of the valid UTF-8 sequence that starts `text` (non-empty), or 0 when it is not one.
std::size_t utf8_length(std::string_view text);
std::string csv_field(std::string_view text);

}  // namespace gather

#endif  // GATHER_TEXT_H_
