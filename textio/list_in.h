// List-directed input: free-form values read from a unit into Integer, Real and character items.
//
// A statement is s_rsle(list), then do_lio once per item (or array section), then e_rsle (all
// declared in io.h). Values are separated by commas, blanks, tabs or line ends, and a statement
// reads across as many records as its items need; e_rsle drops the rest of the record it stopped
// in. The value grammar and its worked examples are in list_scan.h.
//
//   "0.05 xyz" + line end into one Real item          -> 0.05f; e_rsle drops " xyz"
//   "1.0,,2.0" into three Real items                   -> 1.0f, unchanged, 2.0f
//   "3*0.5" into three Real items                      -> 0.5f three times
//   "1,2/" into four Real items                        -> 1.0f, 2.0f, unchanged, unchanged
//   "time,'acc 1'" into two character items of 6      -> "time  ", "acc 1 "
//   "1e39" into a Real item                            -> +inf (no error)
//
// Storing: a number goes to a Real item rounded to the nearest float from the nearest double, and
// to an Integer item truncated toward zero (beyond the Integer range: the nearest end of it). A
// character value fills the item from the left up to its length or the value's first NUL byte,
// blanks after. A null value (a comma with no value before it, or r* alone) leaves the item as it
// was, and so does every item after a slash.
//
// End of file: with `end` set, s_rsle (unit already at end) and do_lio return -1; otherwise the
// run ends with "read start: end of file" or "list in: end of file". End of file inside a quoted
// value returns -1 from do_lio whatever `end` says, and e_rsle returns -1 when the file ends
// before the line end it looks for. Items stored before the end keep their new values.
//
// A repeat count pending across items of another kind (3*1.5 read into a Real, then a character
// item) ends the run with 112 "bad repetition count"; nulls may be repeated into any item.
#ifndef TEXTIO_LIST_IN_H_
#define TEXTIO_LIST_IN_H_

#include "textio/io.h"

namespace textio {

// The item transfer of a list-directed READ, installed by s_rsle as the statement's do_lio.
integer read_list_items(const integer* type, const integer* count, char* address, ftnlen length);

}  // namespace textio

#endif  // TEXTIO_LIST_IN_H_
