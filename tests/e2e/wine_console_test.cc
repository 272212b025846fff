// The Windows program in Windows' console, under Wine: Ctrl+C at three moments, pressed two ways,
// and the window that a double-click opens. Run against the cross-built program by
// make test-windows (RESPX_RUN_UNDER=wine); skipped elsewhere.
//
// Ctrl+C reaches a console program under Wine two ways: SIGINT sent to the Wine process, and
// CTRL_C_EVENT generated in the program's own console (tests/windows/console_ctrl.cc, which the
// Windows test build puts beside the program). Every wait is for something the program does: a
// prompt on its output, its table reaching a size, a text on its console.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/support/run_process.h"

namespace {

using namespace e2e;

#define SKIP_UNLESS_WINE()                                                      \
  if (!::e2e::under_wine()) {                                                   \
    GTEST_SKIP() << "needs the Windows program under Wine (make test-windows)"; \
  }

constexpr int kSamples = 8000;  // a sweep of a few tenths of a second

std::string console_ctrl_path() {
  return std::filesystem::path(program_path()).parent_path().string() + "/console_ctrl.exe";
}

std::size_t size_of(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  return error ? 0 : static_cast<std::size_t>(size);
}

// The moment Ctrl+C is pressed, and what the run may then have left.
struct Moment {
  const char* name;
  const char* answers;
  std::function<bool(const ProcessResult& so_far, const std::string& table_path)> now;
};

const Moment kMoments[] = {
    {"at the damping prompt", "q.csv\n",
     [](const ProcessResult& so_far, const std::string&) {
       return so_far.out.find("Enter Damping Factor") != std::string::npos;
     }},
    {"during the sweep", "q.csv\n0.05\nspectra.csv\n",
     [](const ProcessResult&, const std::string& table) { return size_of(table) >= kHeaderBytes; }},
    {"while rows are written", "q.csv\n0.05\nspectra.csv\n",
     [](const ProcessResult&, const std::string& table) {
       return size_of(table) >= kHeaderBytes + kRowBytes * 100;
     }},
};

enum class Press { sigint, console_event };

class WineCtrlC : public ::testing::TestWithParam<Press> {
 protected:
  static void SetUpTestSuite() {
    if (!under_wine()) return;
    TempDir dir;
    write_file(dir.file("q.csv"), record(kSamples, 0.005, shaking));
    normal_table_ = run_program(dir, "q.csv\n0.05\nspectra.csv\n").table;
  }
  static std::string normal_table_;
};
std::string WineCtrlC::normal_table_;

TEST_P(WineCtrlC, EndsWithInterruptAndWholeLines) {
  SKIP_UNLESS_WINE();
  ASSERT_EQ(normal_table_.size(), kTableBytes);
  for (const Moment& moment : kMoments) {
    SCOPED_TRACE(moment.name);
    TempDir dir;
    write_file(dir.file("q.csv"), record(kSamples, 0.005, shaking));
    const std::string older = "an older table\r\n";
    write_file(dir.file("spectra.csv"), older);
    const std::string table = dir.file("spectra.csv");
    const std::string trigger = dir.file("ctrl_c");
    ProcessOptions options;
    options.hold_input_open = true;
    if (GetParam() == Press::sigint) {
      options.signal_to_send = SIGINT;
      options.signal_when = [&](pid_t, const ProcessResult& so_far) {
        return moment.now(so_far, table);
      };
    } else {
      options.run_under = {"wine", console_ctrl_path(), trigger};
      options.signal_when = [&](pid_t, const ProcessResult& so_far) {
        if (!moment.now(so_far, table)) return false;
        write_file(trigger, "");
        return true;
      };
    }
    const ProgramRun run = run_program(dir, moment.answers, options);
    if (std::string(moment.name) == "at the damping prompt") {
      EXPECT_EQ(run.result.exit_code, 1);
      EXPECT_EQ(run.result.err, "Interrupt\r\n");
      EXPECT_EQ(run.table, older);
    } else if (run.result.exit_code == 0) {
      // The run ended before the key reached it: then its table is whole.
      EXPECT_TRUE(run.table == normal_table_);
    } else {
      EXPECT_EQ(run.result.exit_code, 1);
      EXPECT_EQ(run.result.err, "Interrupt\r\n");
      EXPECT_GE(run.table.size(), kHeaderBytes);
      EXPECT_EQ(run.table.substr(run.table.size() - 2), "\r\n");
      EXPECT_TRUE(normal_table_.compare(0, run.table.size(), run.table) == 0)
          << "not a prefix of the normal table";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Presses, WineCtrlC, ::testing::Values(Press::sigint, Press::console_event),
                         [](const auto& param_info) {
                           return param_info.param == Press::sigint ? "SigintToWine"
                                                                    : "ConsoleEvent";
                         });

// ---- The window a double-click opens ----

// The program on a terminal of its own: under Wine its console is then the terminal, which it
// alone uses, as in the window Explorer opens for a double-click.
class OwnConsole {
 public:
  explicit OwnConsole(const TempDir& dir) {
    // Raw, as a console window's keys arrive: Enter is a CR, which a terminal's usual line
    // discipline would turn into an LF that the console does not take for Enter.
    termios raw{};
    ::cfmakeraw(&raw);
    pid_ = ::forkpty(&terminal_, nullptr, &raw, nullptr);
    if (pid_ == 0) {
      if (::chdir(dir.path().c_str()) != 0) ::_exit(127);
      const std::string program = program_path();
      ::execlp("wine", "wine", program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~OwnConsole() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (terminal_ >= 0) ::close(terminal_);
  }
  OwnConsole(const OwnConsole&) = delete;
  OwnConsole& operator=(const OwnConsole&) = delete;

  // Waits until the screen shows `text` (compared without blanks and line ends: the console
  // draws blanks as cursor moves). False after a minute without it.
  bool shows(const std::string& text) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < give_up) {
      if (screen().find(text) != std::string::npos) return true;
      fd_set ready;
      FD_ZERO(&ready);
      FD_SET(terminal_, &ready);
      timeval wait{1, 0};
      if (::select(terminal_ + 1, &ready, nullptr, nullptr, &wait) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
      if (n <= 0) {
        ADD_FAILURE() << "the terminal closed; it showed: " << testing::PrintToString(seen_);
        return screen().find(text) != std::string::npos;
      }
      seen_.append(buffer, static_cast<std::size_t>(n));
    }
    ADD_FAILURE() << "it showed: " << testing::PrintToString(seen_);
    return false;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(::write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  bool running() { return ::waitpid(pid_, &status_, WNOHANG) == 0; }
  // The program's exit status, once it has ended; -1 when it is still running a minute later
  // (the destructor then kills it).
  int exit_status() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ended_ && std::chrono::steady_clock::now() < give_up) {
      ended_ = ::waitpid(pid_, &status_, WNOHANG) == pid_;
      if (!ended_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ended_ && WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  // What the terminal was sent, without its control sequences (ESC [ ... letter, ESC ] ... BEL),
  // blanks and line ends.
  std::string screen() const {
    std::string text;
    for (std::size_t i = 0; i < seen_.size(); ++i) {
      const char c = seen_[i];
      if (c == '\x1b' && i + 1 < seen_.size() && seen_[i + 1] == '[') {
        for (i += 2; i < seen_.size() && !(seen_[i] >= '@' && seen_[i] <= '~'); ++i) {
        }
      } else if (c == '\x1b' && i + 1 < seen_.size() && seen_[i + 1] == ']') {
        for (i += 2; i < seen_.size() && seen_[i] != '\x07'; ++i) {
        }
      } else if (c != ' ' && c != '\r' && c != '\n') {
        text += c;
      }
    }
    return text;
  }

  int terminal_ = -1;
  pid_t pid_ = -1;
  int status_ = 0;
  bool ended_ = false;
  std::string seen_;
};

constexpr char kPressEnter[] = "PressEntertoclosethiswindow.";

TEST(WineOwnConsole, WindowStaysOpenAfterTheTableIsWhole) {
  SKIP_UNLESS_WINE();
  TempDir dir;
  write_file(dir.file("q.csv"), record(10, 0.01, shaking));
  const std::string table =
      run_program(dir, "q.csv\n0.05\nexpected.csv\n", {}, "expected.csv").table;
  OwnConsole console(dir);
  ASSERT_TRUE(console.shows("EnterFileName"));
  console.type("q.csv\r");
  ASSERT_TRUE(console.shows("EnterDampingFactor"));
  console.type("0.05\r");
  ASSERT_TRUE(console.shows("EnterOutputFileName"));
  console.type("spectra.csv\r");
  ASSERT_TRUE(console.shows(kPressEnter));
  EXPECT_TRUE(console.running());
  EXPECT_EQ(read_file(dir.file("spectra.csv")), table);  // whole before the wait
  console.type("\r");
  EXPECT_EQ(console.exit_status(), 0);
}

TEST(WineOwnConsole, WindowKeepsAReportOnTheScreen) {
  SKIP_UNLESS_WINE();
  TempDir dir;
  write_file(dir.file("q.csv"), record(10, 0.01, shaking));
  OwnConsole console(dir);
  ASSERT_TRUE(console.shows("EnterFileName"));
  console.type("q.csv\r");
  ASSERT_TRUE(console.shows("EnterDampingFactor"));
  console.type("5\r");
  ASSERT_TRUE(console.shows("dampingfactor5:outside0<=h<1(0.05for5%)"));
  ASSERT_TRUE(console.shows(kPressEnter));
  EXPECT_TRUE(console.running());
  console.type("\r");
  EXPECT_EQ(console.exit_status(), 3);
}

}  // namespace
