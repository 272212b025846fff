// Text I/O statements: the calls through which the program does every console and file operation.
//
// Every READ or WRITE is one start call with a constant control list, one transfer call per item
// in list order, and one end call:
//
//   list-directed READ   s_rsle  do_lio  e_rsle
//   list-directed WRITE  s_wsle  do_lio  e_wsle
//   formatted READ       s_rsfe  do_fio  e_rsfe
//   formatted WRITE      s_wsfe  do_fio  e_wsfe
//
// OPEN is one f_open call, CLOSE one f_clos call. Every call returns a status: 0 success, -1 end of
// file, a positive error number otherwise. A failure comes back as a status only when the control
// list asks for it (`end` for end of file, `err` for errors); otherwise the fatal report ends the
// run inside the call and the call never returns.
//
// Units are 0 to 99: 0 standard error, 5 standard input, 6 standard output; any other unit is
// connected by f_open (or implicitly, as fort.N, by the first statement that names it).
#ifndef TEXTIO_IO_H_
#define TEXTIO_IO_H_

#include <cstdint>

#include "textio/error.h"

namespace textio {

using integer = std::int32_t;
using ftnlen = long;  // byte length of an item or a name

// Item type codes of do_lio.
inline constexpr integer kTypeInteger = 3;
inline constexpr integer kTypeReal = 4;
inline constexpr integer kTypeCharacter = 9;

// Control list of a READ or WRITE. `format` is the format text, or null for list-directed
// transfer. A format text ends at the parenthesis that closes its first one; what follows it
// (even without a NUL) is not part of it.
//   constexpr cilist kRowRead{.unit = 11, .end = 1};   list-directed READ with an end branch
struct cilist {
  integer err = 0;               // 1: errors return their number instead of ending the run
  integer unit = 0;              // unit number
  integer end = 0;               // 1: end of file returns -1 instead of ending the run
  const char* format = nullptr;  // format text, or null for list-directed
  integer rec = 0;               // record number for direct access; always 0 here
};

// Control list of an OPEN. `file` is a fixed-length character value (not NUL-terminated) of
// `filelen` bytes; trailing blanks are not part of the name.
struct olist {
  integer err = 0;
  integer unit = 0;
  const char* file = nullptr;
  integer filelen = 0;
  const char* stat = nullptr;
  const char* access = nullptr;
  const char* form = nullptr;
  integer recl = 0;
  const char* blank = nullptr;
};

// Control list of a CLOSE.
struct cllist {
  integer err = 0;
  integer unit = 0;
  const char* stat = nullptr;
};

// Units, files and statements.
void f_init();  // connects units 0, 5 and 6; called once at start-up
void f_exit();  // closes every unit, once per run; later calls do nothing
integer f_open(const olist*);
integer f_clos(const cllist*);

// List-directed READ and WRITE. do_lio transfers `*count` elements of `length` bytes from or to
// `address`; `*type` is one of the item type codes above.
integer s_rsle(const cilist*);
integer e_rsle();
integer s_wsle(const cilist*);
integer e_wsle();
integer do_lio(const integer* type, const integer* count, char* address, ftnlen length);

// Formatted READ and WRITE. do_fio transfers `*count` items of `length` bytes.
integer s_rsfe(const cilist*);
integer e_rsfe();
integer s_wsfe(const cilist*);
integer e_wsfe();
integer do_fio(const integer* count, char* address, ftnlen length);

// Character assignment: copies b into a, cut or padded with blanks to a's length.
void s_copy(char* a, const char* b, ftnlen la, ftnlen lb);

// STOP: a non-empty message is shown as "STOP <message> statement executed"; then the process
// exits with status 0, which closes every unit.
[[noreturn]] void s_stop(const char* message, ftnlen length);

// Ends the run after a failure the program itself finds: `message` and a line end on standard
// error, every unit closed (a written file cut where writing stopped), then abnormal termination.
[[noreturn]] void abort_run(const char* message);

// Ends the run over input the program cannot compute with: the fatal report of error `n`
// (error.h) under `word`, which names the value, as in
//   damping factor 5: outside 0 <= h < 1 (0.05 for 5 %)
// followed by the state lines of the latest statement.
[[noreturn]] void refuse_input(Error n, const char* word);

// True when what was read so far from the file on `unit` held a CR that no LF followed: the line
// end of old Macs, which this layer never takes for one.
bool read_lone_cr(integer unit);

}  // namespace textio

// The main program, called once by the process entry after start-up. Defined by the program.
void MAIN__();

#endif  // TEXTIO_IO_H_
