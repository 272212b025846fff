// Test helper (Windows): runs a program in a console of its own and presses Ctrl+C in that
// console when a trigger file appears, as a user at the keyboard would.
//
//   console_ctrl.exe TRIGGER PROGRAM [ARGUMENT...]
//
// The program gets the helper's standard input, output and error. Once the file TRIGGER exists,
// the helper joins the program's console and sends it CTRL_C_EVENT; it ignores the event itself.
// It exits with the program's exit status (2 when the program cannot be started). A Ctrl+C sent
// before the program's console exists would be lost: the caller creates TRIGGER only after the
// program has shown it is running (a prompt, a table on disk).
#include <windows.h>

#include <string>

namespace {

// Quotes one argument for CreateProcess's command line. The tests' arguments are paths, which
// hold no quotation mark and never end in a backslash.
std::wstring quoted(const wchar_t* argument) { return L"\"" + std::wstring(argument) + L"\""; }

bool exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  std::wstring command;
  for (int i = 2; i < argc; ++i) command += (i > 2 ? L" " : L"") + quoted(argv[i]);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION child{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NEW_CONSOLE, nullptr,
                      nullptr, &startup, &child)) {
    return 2;
  }
  // Waits on the program with a short timeout so that the trigger is seen soon after it appears.
  bool pressed = false;
  while (WaitForSingleObject(child.hProcess, 5) == WAIT_TIMEOUT) {
    if (pressed || !exists(argv[1])) continue;
    FreeConsole();
    if (AttachConsole(child.dwProcessId)) {
      SetConsoleCtrlHandler(nullptr, TRUE);
      GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
    }
    pressed = true;
  }
  DWORD status = 2;
  GetExitCodeProcess(child.hProcess, &status);
  return static_cast<int>(status);
}
