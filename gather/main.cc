// respx_gather's process entry: the command line as UTF-8, one run, its messages, its status.
#include <string>

#include "gather/files.h"
#include "gather/gather.h"

int main(int argc, char** argv) {
  gather::files::prepare_process();
  std::string out, err;
  const int status = gather::run(gather::files::arguments(argc, argv), out, err);
  gather::files::write_stdout(out);
  gather::files::write_stderr(err);
  return status;
}
