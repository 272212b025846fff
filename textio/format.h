// Formatted records: the statements s_wsfe/s_rsfe, do_fio, e_wsfe/e_rsfe (declared in io.h) and
// the F and A editing they apply.
//
// A WRITE walks the compiled format (format_parse.h) from item to item: literals are appended as
// they are met, groups loop, and when the format runs out while items remain the record is
// written and processing reverts to the last group directly inside the outer parentheses. So the
// row format "(F8.4,99(\x02,\x02,F8.2))" with 100 Reals gives one 899-character record with no
// trailing comma; with 97 the record ends in a comma; with 103 a second record starts with ",".
// A record reaches the unit's stream whole (CR LF after it), only at reversion or at e_wsfe.
//
// A READ takes fields from the unit's stream with A editing; the line end is never part of a
// field (the rest of the field reads as blanks) and e_rsfe skips what remains of the record.
// Literals take nothing from an input record. F has no input editing here: an F descriptor met
// by a READ is an operation the input step cannot handle ("rd_ed, unexpected code: 6", the
// format, then the run aborts).
#ifndef TEXTIO_FORMAT_H_
#define TEXTIO_FORMAT_H_

#include <cstddef>
#include <string>

#include "textio/format_parse.h"
#include "textio/io.h"

namespace textio {

// Fw.d output of `value`: always exactly w characters.
//   1. negative values are noted and their magnitude used; zero of either sign is +0; a NaN keeps
//      its sign;
//   2. d above 344 is converted as 344 and the rest appended as zeros;
//   3. the text is that of the C library's "%#.*f" with precision d (made by decimal.h's exact
//      conversion where it can, which gives the same text faster); NaN and infinity are written
//      by this layer itself, with the GNU C library's texts "nan", "-nan", "inf", "-inf", so that
//      every platform writes the same;
//   4. a noted sign is dropped when the text is all zeros ("-0.00" is never written);
//   5. a field one character too narrow for the text drops the text's leading "0"; any other
//      field too narrow is all asterisks.
// write_f(0.05f, 8, 4) -> "  0.0500";  write_f(-0.001, 8, 2) -> "    0.00";
// write_f(123456.7f, 8, 2) -> "********";  write_f(-0.5, 4, 2) -> "-.50";  write_f(-0.5, 3, 2) ->
// "***";  write_f(NaN, 8, 2) -> "     nan";  write_f(-NaN, 8, 2) -> "    -nan";
// write_f(-inf, 8, 2) -> "    -inf".
std::string write_f(double value, int w, int d);
// The same into `field`, which has room for w characters.
void edit_f(double value, int w, int d, char* field);

// Aw output of an item of `length` bytes into `field` (w characters): w > length right-adjusts the
// item after w - length blanks; otherwise the item's first w characters.
//   "period(s)" in A10 -> " period(s)";  ",Acc" in A10 -> "      ,Acc";  "abcdef" in A3 -> "abc"
void edit_a_out(const char* item, std::size_t length, std::size_t w, char* field);

}  // namespace textio

#endif  // TEXTIO_FORMAT_H_
