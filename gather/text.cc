// Text helpers: lines, fields, case-blind search, manifest quoting and cleaning.
#include "gather/text.h"

#include <algorithm>
#include <cstring>

namespace gather {
namespace {

char upper_ascii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

// Precondition: text is non-empty, since byte 0 is read unguarded. Lead bytes C0, C1 and F5 to FF
// are rejected outright. The minimum rejects overlong 3- and 4-byte forms, and the range test
// rejects UTF-16 surrogates and values past U+10FFFF.
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length = 0;
  unsigned minimum = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text counts as invalid.
  if (text.size() < length) return 0;
  // The mask keeps the lead's payload bits: 0x1F for 2 bytes, 0x0F for 3 and 0x07 for 4.
  unsigned code = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3Fu);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

std::vector<std::string_view> split_lines(std::string_view content) {
  if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
  std::vector<std::string_view> lines;
  lines.reserve(content.size() / 64 + 1);
  // memchr finds the LFs; a CR is looked for within each line: one before the LF makes CR LF,
  // any other ends a line of its own.
  std::size_t start = 0;
  // The loop stops when start reaches the end, so a final LF adds no empty last line, while
  // "a\n\nb" keeps its empty middle line.
  while (start < content.size()) {
    const void* lf = std::memchr(content.data() + start, '\n', content.size() - start);
    const std::size_t end =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - content.data())
           : content.size();
    std::string_view line = content.substr(start, end - start);
    for (;;) {
      const void* cr = std::memchr(line.data(), '\r', line.size());
      if (!cr) {
        lines.push_back(line);
        break;
      }
      const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - line.data());
      lines.push_back(line.substr(0, at));
      line.remove_prefix(at + 1);
      // Stopping when the CR was the line's last byte keeps CR LF from adding an empty line.
      if (line.empty()) break;
    }
    start = end + 1;
  }
  return lines;
}

std::vector<std::string_view> fields(std::string_view line, std::string_view separators) {
  std::vector<std::string_view> out;
  for_each_field(line, separators, [&](std::string_view field) { out.push_back(field); });
  return out;
}

std::string_view trim(std::string_view text) {
  // Only blanks and tabs are trimmed; a CR or other control character stays.
  const std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t") - begin + 1);
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_ascii(c);
  return out;
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && upper(text.substr(0, prefix.size())) == upper(prefix);
}

std::size_t find_nocase(std::string_view text, std::string_view word, std::size_t from) {
  // Upper-casing ASCII keeps every byte in place, so a position found in the copy is valid in the
  // original.
  return upper(text).find(upper(word), from);
}

std::string collapse_blanks(std::string_view text) {
  std::string out;
  for (const std::string_view word : fields(text, " \t")) {
    if (!out.empty()) out += ' ';
    out += word;
  }
  return out;
}

std::string clean_text(std::string_view text) {
  std::string out;
  while (!text.empty()) {
    const std::size_t length = utf8_length(text);
    // Each invalid byte becomes one '?' and is skipped alone, so the next byte is examined afresh.
    if (length == 0) {
      out += '?';
      text.remove_prefix(1);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(text[0]);
    // ASCII control characters, tab and DEL included, become a blank; valid multi-byte characters
    // are copied whole.
    out += (length == 1 && (c < 0x20 || c == 0x7F)) ? std::string(" ")
                                                    : std::string(text.substr(0, length));
    text.remove_prefix(length);
  }
  return out;
}

std::string csv_field(std::string_view text) {
  // Quotes are added only when the text holds a comma, a double quote, CR or LF. Inside them, each
  // double quote is doubled.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace gather
