// Files and the console on Windows: UTF-8 paths converted to UTF-16 and opened with the wide calls.
// windows.h first: shellapi.h needs its types.
#include <windows.h>
// (a separate block, so that the include order is kept)
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

#include "gather/error.h"
#include "gather/files.h"

namespace gather::files {
namespace {

// Converts in two calls, one to measure the UTF-16 length and one to fill a string of that length.
// Empty text returns at once, since a length of zero cannot be passed on.
std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
  return out;
}

// The reverse conversion, done in the same two calls, one to measure and one to fill.
std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

// FormatMessageW allocates the text, which LocalFree releases. Trailing line ends, full stops and
// spaces are stripped so the text fits inside a longer message; when the system has no text, the
// result is "error " followed by the code.
std::string reason(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string out = n > 0 ? utf8(std::wstring_view(text, n)) : "error " + std::to_string(error);
  if (text) ::LocalFree(text);
  while (!out.empty() &&
         (out.back() == '\n' || out.back() == '\r' || out.back() == '.' || out.back() == ' ')) {
    out.pop_back();
  }
  return out;
}

// Index where the final name begins, after the last slash or backslash: "data\\q.csv" gives 5, and
// "q.csv" gives 0.
std::size_t name_start(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

// A handle closed however the function that holds it ends.
class Handle {
 public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (valid()) ::CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // Closes now so the caller can check the result; the handle is then marked invalid, so the
  // destructor does not close it again.
  bool close() {
    const bool ok = ::CloseHandle(h_) != 0;
    h_ = INVALID_HANDLE_VALUE;
    return ok;
  }

 private:
  HANDLE h_;
};

// WriteFile takes a DWORD count, so the bytes go out in chunks of at most 1 GiB. A write of zero
// bytes counts as a failure. An injected fault writes half the bytes and then reports
// ERROR_DISK_FULL, as on POSIX.
bool write_all(HANDLE h, std::string_view bytes, DWORD& error) {
  const bool fail = take_injected_fault(Fault::write);
  std::size_t left = fail ? bytes.size() / 2 : bytes.size();
  const char* p = bytes.data();
  while (left > 0) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(h, p, chunk, &written, nullptr) || written == 0) {
      error = ::GetLastError();
      return false;
    }
    p += written;
    left -= written;
  }
  if (fail) error = ERROR_DISK_FULL;
  return !fail;
}

void write_to(DWORD which, std::FILE* stream, std::string_view text) {
  const HANDLE h = ::GetStdHandle(which);
  DWORD mode = 0;
  // GetConsoleMode succeeds only on a console; output redirected to a file or a pipe fails it and
  // gets the UTF-8 bytes unchanged through stdio.
  if (h != INVALID_HANDLE_VALUE && h != nullptr && ::GetConsoleMode(h, &mode)) {
    // A console shows UTF-16 as it is, whatever its code page; its line ends are "\n".
    const std::wstring text16 = wide(text);
    DWORD written = 0;
    ::WriteConsoleW(h, text16.data(), static_cast<DWORD>(text16.size()), &written, nullptr);
    return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

// argc and argv go unused: the words come from the process's UTF-16 command line, each converted
// to UTF-8.
std::vector<std::string> arguments(int, char**) {
  int count = 0;
  wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back(utf8(words[i]));
  if (words) ::LocalFree(words);
  return out;
}

// Windows has no file size signal to settle.
void prepare_process() {}

std::string read_file(const std::string& path) {
  const std::wstring name = wide(path);
  const DWORD attributes = ::GetFileAttributesW(name.c_str());
  // A folder is detected first so that it gets its own message, not the system's reason for
  // failing to open it.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw data_error(path, 0, "is a folder, not a record file");
  }
  // Shares read, write and delete access, so a file that another program holds open can still be
  // read.
  Handle file(::CreateFileW(name.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) throw data_error(path, 0, "cannot be read: " + reason(::GetLastError()));
  LARGE_INTEGER size{};
  // A known size above the limit is refused before any read; if the size is unknown, the check
  // inside the loop still stops the read.
  if (::GetFileSizeEx(file.get(), &size) && size.QuadPart > kMaxInputBytes) {
    throw data_error(path, 0, "is larger than 256 MiB, far more than any record file");
  }
  std::string content;
  char block[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file.get(), block, sizeof block, &n, nullptr)) {
      throw data_error(path, 0, "cannot be read: " + reason(::GetLastError()));
    }
    if (n == 0) break;
    content.append(block, n);
    if (static_cast<long long>(content.size()) > kMaxInputBytes) {
      throw data_error(path, 0, "is larger than 256 MiB, far more than any record file");
    }
  }
  return content;
}

// Any attributes at all mean the name is taken.
bool exists(const std::string& path) {
  return ::GetFileAttributesW(wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool is_folder(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool same_file(const std::string& a, const std::string& b) {
  BY_HANDLE_FILE_INFORMATION info[2]{};
  const std::string* paths[2] = {&a, &b};
  for (int i = 0; i < 2; ++i) {
    // Access 0 with FILE_FLAG_BACKUP_SEMANTICS opens folders as well and needs no read permission;
    // the volume serial number together with the file index identify the file.
    Handle h(::CreateFileW(wide(*paths[i]).c_str(), 0,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!h.valid() || !::GetFileInformationByHandle(h.get(), &info[i])) return false;
  }
  return info[0].dwVolumeSerialNumber == info[1].dwVolumeSerialNumber &&
         info[0].nFileIndexHigh == info[1].nFileIndexHigh &&
         info[0].nFileIndexLow == info[1].nFileIndexLow;
}

std::string write_temporary(const std::string& path, std::string_view bytes) {
  static unsigned counter = 0;
  const std::size_t start = name_start(path);
  std::string temporary;
  for (int attempt = 0;; ++attempt) {
    // Named as on POSIX, but the name may follow either a slash or a backslash.
    temporary = path.substr(0, start) + "." + path.substr(start) + "." +
                std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(counter++) + ".tmp";
    // CREATE_NEW refuses an existing name, and share mode 0 keeps others from opening the file
    // while it is written.
    Handle file(::CreateFileW(wide(temporary).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      const DWORD error = ::GetLastError();
      // A name already taken moves on to the next counter, for up to about a hundred tries.
      if ((error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) && attempt < 100) continue;
      throw data_error(path, 0, "cannot be written: " + reason(error));
    }
    DWORD error = 0;
    bool ok = write_all(file.get(), bytes, error);
    // Flushed before the move: after a crash the new name holds the whole file.
    if (ok && !::FlushFileBuffers(file.get())) {
      ok = false;
      error = ::GetLastError();
    }
    // The result of close is checked, because a failed close can mean the data never reached the
    // file; its error is used only if nothing failed before.
    if (!file.close() && ok) {
      ok = false;
      error = ::GetLastError();
    }
    if (!ok) {
      ::DeleteFileW(wide(temporary).c_str());
      throw data_error(path, 0, "cannot be written: " + reason(error));
    }
    return temporary;
  }
}

void commit(const std::string& temporary, const std::string& path, bool replace) {
  if (take_injected_fault(Fault::commit)) {
    throw data_error(path, 0, "cannot be moved into place: " + reason(ERROR_WRITE_FAULT));
  }
  // std::rename is not used: under MinGW it does not replace an existing file.
  const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (::MoveFileExW(wide(temporary).c_str(), wide(path).c_str(), flags)) return;
  const DWORD error = ::GetLastError();
  // Without `replace`, an existing name means the file appeared after the check and is left as it
  // is.
  if (!replace && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)) {
    throw data_error(path, 0,
                     "appeared while respx_gather ran and is left untouched (--force replaces it)");
  }
  throw data_error(path, 0, "cannot be moved into place: " + reason(error));
}

void remove_quietly(const std::string& path) { ::DeleteFileW(wide(path).c_str()); }

// Both streams go through write_to, which picks the console call or stdio for each call.
void write_stdout(std::string_view text) { write_to(STD_OUTPUT_HANDLE, stdout, text); }
void write_stderr(std::string_view text) { write_to(STD_ERROR_HANDLE, stderr, text); }

}  // namespace gather::files
