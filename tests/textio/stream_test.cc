// Tests of a unit's character stream on input: line ends, the end-of-input mark, positions.
#include "textio/stream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using textio::StreamState;

// The stream over a temporary file holding `bytes`, at its start.
class StreamOver {
 public:
  explicit StreamOver(const std::string& bytes) {
    s.file = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), s.file);
    std::rewind(s.file);
  }
  ~StreamOver() { std::fclose(s.file); }
  StreamOver(const StreamOver&) = delete;
  StreamOver& operator=(const StreamOver&) = delete;

  // Every character up to EOF; "^" stands for 0x1A and "|" for the line end.
  std::string read_all() {
    std::string seen;
    for (int c = textio::stream_getc(s); c != EOF; c = textio::stream_getc(s)) {
      seen += c == '\n' ? '|' : c == textio::kEndOfInputMark ? '^' : static_cast<char>(c);
    }
    return seen;
  }

  StreamState s;
};

struct ReadCase {
  const char* title;
  std::string bytes;
  std::string seen;
  bool lone_cr = false;
};

TEST(StreamInput, LineEndsAndTheEndOfInputMark) {
  const ReadCase cases[] = {
      {"CR LF and LF are line ends", "a\r\nb\nc", "a|b|c"},
      {"a CR alone is a character", "a\rb\r", "a\rb\r", true},
      {"mark then CR LF ends the input", "a\r\n\x1a\r\nb\r\n", "a|"},
      {"mark then LF ends the input", "a\n\x1a\nb\n", "a|"},
      {"mark at the very end", "a\r\n\x1a", "a|"},
      {"mark alone", "\x1a", ""},
      {"mark then CR LF as the first line", "\x1a\r\nq.csv\r\n", ""},
      {"mark inside a line is data", "a\x1a\r\n", "a^|"},
      {"mark followed by data is data",
       "\x1a"
       "b\r\n",
       "^b|"},
      {"mark followed by a CR alone is data", "\x1a\rb", "^\rb", true},
      {"mark after a CR alone is data", "a\r\x1a\r\n", "a\r^|", true},
      {"two marks", "\x1a\x1a\r\n", "^^|"},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.title);
    StreamOver in(c.bytes);
    EXPECT_EQ(in.read_all(), c.seen);
    EXPECT_EQ(textio::stream_getc(in.s), EOF) << "the end stays";
    EXPECT_EQ(in.s.lone_cr, c.lone_cr);
  }
}

// Positions count the bytes looked at past a mark or a CR as not yet read, so that a unit turned
// from reading to writing goes on exactly where the reader stopped.
TEST(StreamInput, PositionsCountBytesLookedAheadAsUnread) {
  StreamOver in("\x1a\rb\r\n");
  EXPECT_EQ(textio::stream_getc(in.s), textio::kEndOfInputMark);
  EXPECT_EQ(textio::stream_tell(in.s), 1);
  EXPECT_EQ(textio::stream_getc(in.s), '\r');
  EXPECT_EQ(textio::stream_tell(in.s), 2);
  EXPECT_EQ(textio::stream_getc(in.s), 'b');
  EXPECT_EQ(textio::stream_getc(in.s), '\n');
  EXPECT_EQ(textio::stream_tell(in.s), 5);
  textio::stream_ungetc(in.s, '\n');
  EXPECT_EQ(textio::stream_tell(in.s), 3);
}

}  // namespace
