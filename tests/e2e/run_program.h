// Runs the real programs as a user would (the Windows ones under Wine) and captures their bytes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "driver/build_profile.h"

// Where the program's standard output goes.
enum class StdoutKind {
  pipe,          // captured through a pipe
  regular_file,  // a fresh regular file, read back after the program ended
  closed,        // descriptor 1 closed
  dev_null,      // /dev/null, a character device
  dev_full,      // /dev/full, on which every write fails with ENOSPC
  broken_pipe,   // a pipe whose reading end is already closed
};

struct RunOptions {
  std::vector<std::string> args;      // command-line arguments after the program's name
  std::string stdin_bytes;            // given through a pipe that is closed after the bytes
  bool stdin_from_file = false;       // give the bytes as a regular file instead
  bool keep_stdin_open = false;       // leave the pipe open after the bytes (until the end)
  StdoutKind stdout_kind = StdoutKind::pipe;
  std::vector<std::string> env;       // extra "NAME=value" entries; the rest is inherited
  long long address_space_limit = 0;  // RLIMIT_AS of the child in bytes, 0 for none
  double timeout_seconds = 120;
  // For Linux programs a `clear` of the harness's own comes first on PATH and writes
  // kClearMarker, so tests see where the screen clearing happened; false keeps the real one.
  bool fake_clear = true;
  // Called on a thread of its own once the child runs, with its pid (to send it signals).
  std::function<void(int pid)> while_running;
};

struct ProgramRun {
  std::string out;         // standard output
  std::string err;         // the error stream
  int exit_code = -1;      // the exit status when the program exited, else -1
  int signal = 0;          // the signal that ended it, else 0
  bool timed_out = false;  // killed by the harness after timeout_seconds
};

// What the fake `clear` writes on standard output.
inline constexpr const char* kClearMarker = "<clear>";

struct ProgramUnderTest {
  std::string name;            // e.g. "kelvor-cp866-small"
  std::string path;
  bool windows;                // run through wine
  const BuildProfile* profile;
};

// The test-only programs with shrunk sizes, and the deliverables, Linux first.
std::vector<ProgramUnderTest> small_programs();
std::vector<ProgramUnderTest> real_programs();

ProgramRun run_program(const ProgramUnderTest& program, const RunOptions& options);

// A readable form of bytes for failure messages: printable ASCII as is, the rest as \xNN.
std::string escape_bytes(const std::string& bytes);
