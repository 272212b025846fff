// Files and the console, the operating system's part of respx_gather: one implementation for POSIX
// systems (files_posix.cc), one for Windows (files_windows.cc), chosen by CMake.
//
// Paths are UTF-8 everywhere; on Windows they are converted to UTF-16 and opened with the wide
// calls, so that any name the command line can carry opens the file meant.
//
// An output is written whole to a temporary file beside it, then moved into place in one step, so
// that it is either complete or absent, never half written:
//   const std::string temp = write_temporary("quake.csv", bytes);   // ".quake.csv.<n>.tmp"
//   commit(temp, "quake.csv", /*replace=*/false);   // fails if quake.csv appeared meanwhile
// Without `replace` the move never replaces a file (renameat2 with RENAME_NOREPLACE, or link and
// unlink, on Linux; MoveFileExW without MOVEFILE_REPLACE_EXISTING on Windows); with it, the file is
// replaced in the same step (rename; MoveFileExW with MOVEFILE_REPLACE_EXISTING).
#ifndef GATHER_FILES_H_
#define GATHER_FILES_H_

#include <string>
#include <string_view>
#include <vector>

namespace gather::files {

// The command line as UTF-8 strings (Windows: from the UTF-16 command line, not argv's code page).
std::vector<std::string> arguments(int argc, char** argv);
// Settles the process before any work: on POSIX a write past a file size limit then fails with
// EFBIG (reported, the output removed) instead of killing the process with SIGXFSZ.
void prepare_process();

// The whole file; throws gather::Error (data) naming the file and the system's reason.
std::string read_file(const std::string& path);
bool exists(const std::string& path);
bool is_folder(const std::string& path);
// True when both name one existing file (hard links and other spellings included).
bool same_file(const std::string& a, const std::string& b);

// Throws gather::Error (data) naming `path` and the reason; leaves nothing behind on failure.
std::string write_temporary(const std::string& path, std::string_view bytes);
// Throws gather::Error (data); the temporary stays for the caller to remove.
void commit(const std::string& temporary, const std::string& path, bool replace);
// Removes a file, quietly: used to clean up after a failure.
void remove_quietly(const std::string& path);

// Console output: UTF-8 text; a Windows console shows it as such whatever its code page.
void write_stdout(std::string_view text);
void write_stderr(std::string_view text);

// Test hook: makes the next write_temporary (`after` = 0) or a later one fail with "No space left
// on device" after writing part of the file, or the next commit fail, until cleared with `on`
// false.
enum class Fault { write, commit };
void inject_fault_for_testing(Fault fault, bool on, int after = 0);
// For the platform files: whether this write_temporary or commit is to fail (counts the calls).
bool take_injected_fault(Fault fault);

// Files larger than this are refused unread: no record file comes near it, and a wrong file
// given by mistake (an archive, a disk image) is not read into memory.
inline constexpr long long kMaxInputBytes = 256LL << 20;

}  // namespace gather::files

#endif  // GATHER_FILES_H_
