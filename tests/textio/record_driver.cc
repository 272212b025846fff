// Test driver: the run-time frame with a main program that runs one scene of console statements,
// chosen by the first argument, so that tests can check the exact bytes on standard output and
// standard error and how the process ends.
#include <cstdlib>
#include <cstring>
#include <string>

#include "spectrum/table.h"
#include "textio/frame.h"
#include "textio/io.h"

namespace {

using namespace textio;
using spectrum::kHeaderFormat;
using spectrum::kRowFormat;

const char* arg(int i) { return i < f_argc() ? f_argv()[i] : ""; }

void write_list(const char* text) {
  static const cilist kConsoleWrite{.unit = 6};
  s_wsle(&kConsoleWrite);
  if (text) {
    const integer type = kTypeCharacter;
    const integer one = 1;
    do_lio(&type, &one, const_cast<char*>(text), static_cast<ftnlen>(std::strlen(text)));
  }
  e_wsle();
}

// The console lines of the program's dialogue, with 4000 samples at a time step of 0.01 s.
void dialogue() {
  const integer one = 1;
  const integer character = kTypeCharacter;
  const integer integer_type = kTypeInteger;
  const integer real_type = kTypeReal;
  static const cilist kConsoleWrite{.unit = 6};
  write_list(nullptr);
  write_list("Enter File Name for Ground Motion Acceleraration:");
  integer nn = 4000;
  float dt = 0.01f;
  char label[] = "nn and DT=";
  s_wsle(&kConsoleWrite);
  do_lio(&character, &one, label, 10);
  do_lio(&integer_type, &one, reinterpret_cast<char*>(&nn), 4);
  do_lio(&real_type, &one, reinterpret_cast<char*>(&dt), 4);
  e_wsle();
  write_list(nullptr);
  write_list("Enter Damping Factor");
  write_list(nullptr);
  write_list("Enter Output File Name (*.csv)");
}

// `count` file-name READs with "(A20)", each echoed between brackets with "('[',A30,']')".
void read_names(int count) {
  static const cilist kNameRead{.unit = 5, .format = "(A20)"};
  static const cilist kEcho{.unit = 6, .format = "('[',A30,']')"};
  const integer one = 1;
  for (int i = 0; i < count; ++i) {
    char name[30];
    std::memset(name, '#', sizeof name);
    s_rsfe(&kNameRead);
    do_fio(&one, name, 30);
    e_rsfe();
    s_wsfe(&kEcho);
    do_fio(&one, name, 30);
    e_wsfe();
  }
}

// One row WRITE of `count` Reals 1, 2, 3, ... on the console.
void row(int count) {
  static const cilist kRowWrite{.unit = 6, .format = kRowFormat};
  const integer one = 1;
  s_wsfe(&kRowWrite);
  for (int i = 1; i <= count; ++i) {
    float value = static_cast<float>(i);
    do_fio(&one, reinterpret_cast<char*>(&value), 4);
  }
  e_wsfe();
}

void start_write(const char* format) {
  static cilist list{.unit = 6};
  list.format = format;
  s_wsfe(&list);
}

}  // namespace

void MAIN__() {
  const std::string scene = arg(1);
  if (scene == "dialogue") {
    dialogue();
  } else if (scene == "read-names") {  // read-names <count>
    read_names(std::atoi(arg(2)));
  } else if (scene == "row") {  // row <count>
    row(std::atoi(arg(2)));
  } else if (scene == "format") {  // format <text>: a WRITE on unit 6 with that format
    start_write(arg(2));
    e_wsfe();
  } else if (scene == "f-read") {  // an F descriptor in a READ
    static const cilist kRead{.unit = 5, .format = "(F8.2)"};
    float value = 0;
    const integer one = 1;
    s_rsfe(&kRead);
    do_fio(&one, reinterpret_cast<char*>(&value), 4);
  } else if (scene == "list-unknown-type") {
    static const cilist kConsoleWrite{.unit = 6};
    const integer type = 7;
    const integer one = 1;
    char item[4] = {};
    s_wsle(&kConsoleWrite);
    do_lio(&type, &one, item, 4);
  }
  s_stop("", 0);
}
