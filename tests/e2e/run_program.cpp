// Starts a program with the given standard streams, environment and limits, feeds its input,
// collects its output and waits for it, killing it if it overruns its time.
#include "tests/e2e/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace {

// A variable that is set but empty counts as unset, so KELVOR_BIN_DIR= still gives the default
// directory.
std::string env_or(const char* name, const char* fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? value : fallback;
}

std::string make_temp_dir() {
  // mkdtemp rewrites the X's in the array in place, and the finished name is copied into the
  // returned string.
  char pattern[] = "/tmp/kelvor-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

// Loops because write may take fewer bytes than asked. The mode only counts when the file is newly
// created.
void write_file(const std::string& path, const std::string& bytes, mode_t mode) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) throw std::runtime_error("cannot write " + path);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

// Reads the whole file as raw bytes, with no line-end translation.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// A directory holding a `clear` that writes the marker, made once per test process.
const std::string& fake_clear_dir() {
  // A function-local static, so the directory and its script are made only on the first call, even
  // when several threads call it.
  static const std::string dir = [] {
    const std::string d = make_temp_dir();
    write_file(d + "/clear", std::string("#!/bin/sh\nprintf '") + kClearMarker + "'\n", 0755);
    return d;
  }();
  return dir;
}

// Starts from a full copy of this process's environment, so entries the caller does not name are
// inherited.
std::vector<std::string> child_environment(const ProgramUnderTest& program,
                                           const RunOptions& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  auto set = [&env](const std::string& entry) {
    // The name keeps its '=', so setting "PATH=..." replaces PATH but leaves a variable such as
    // "PATHX" alone.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    for (std::string& existing : env) {
      if (existing.compare(0, name.size(), name) == 0) {
        existing = entry;
        return;
      }
    }
    env.push_back(entry);
  };
  // The directory is put before the inherited PATH so its `clear` is found first. Entries from
  // options.env are set last, so they override this PATH too.
  if (!program.windows && options.fake_clear) {
    set("PATH=" + fake_clear_dir() + ":" + env_or("PATH", "/usr/bin:/bin"));
  }
  if (program.windows) set("WINEDEBUG=-all");
  for (const std::string& entry : options.env) set(entry);
  return env;
}

}  // namespace

std::vector<ProgramUnderTest> small_programs() {
  const std::string linux_dir = env_or("KELVOR_BIN_DIR", "build/linux/bin");
  const std::string windows_dir = env_or("KELVOR_WINDOWS_BIN_DIR", "build/windows/bin");
  return {
      {"kelvor-small", linux_dir + "/kelvor-small", false, &kProfileKelvor},
      {"kelvor-win1251-small", windows_dir + "/kelvor-win1251-small.exe", true, &kProfileWin1251},
      {"kelvor-cp866-small", windows_dir + "/kelvor-cp866-small.exe", true, &kProfileCp866},
  };
}

std::vector<ProgramUnderTest> real_programs() {
  const std::string linux_dir = env_or("KELVOR_BIN_DIR", "build/linux/bin");
  const std::string windows_dir = env_or("KELVOR_WINDOWS_BIN_DIR", "build/windows/bin");
  return {
      {"kelvor", linux_dir + "/kelvor", false, &kProfileKelvor},
      {"kelvor-win1251", windows_dir + "/kelvor-win1251.exe", true, &kProfileWin1251},
      {"kelvor-cp866", windows_dir + "/kelvor-cp866.exe", true, &kProfileCp866},
  };
}

ProgramRun run_program(const ProgramUnderTest& program, const RunOptions& options) {
  // A Windows build runs through wine, so being readable is enough and it need not be executable.
  if (access(program.path.c_str(), X_OK) != 0 && access(program.path.c_str(), R_OK) != 0) {
    throw std::runtime_error("program not built: " + program.path);
  }
  // A program that ends before it has read all its input must not take the tests down with a
  // broken-pipe signal when the rest is written.
  signal(SIGPIPE, SIG_IGN);
  const std::string work_dir = make_temp_dir();
  const std::string out_path = work_dir + "/stdout";
  const std::string in_path = work_dir + "/stdin";

  int in_pipe[2] = {-1, -1}, out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
  if (options.stdin_from_file) {
    write_file(in_path, options.stdin_bytes, 0644);
  } else if (pipe2(in_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if ((options.stdout_kind == StdoutKind::pipe || options.stdout_kind == StdoutKind::broken_pipe) &&
      pipe2(out_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe failed");
  }
  if (pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  // The read end is closed before the fork, so the child's first write to standard output meets a
  // pipe that has no reader.
  if (options.stdout_kind == StdoutKind::broken_pipe) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }

  std::vector<std::string> argv_strings;
  if (program.windows) argv_strings.push_back(env_or("KELVOR_WINE", "wine"));
  argv_strings.push_back(program.path);
  for (const std::string& arg : options.args) argv_strings.push_back(arg);
  std::vector<char*> argv;
  // These pointers point into argv_strings, so that vector must not change until exec.
  for (std::string& s : argv_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_strings = child_environment(program, options);
  std::vector<char*> envp;
  for (std::string& s : env_strings) envp.push_back(s.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Puts the child in its own process group, so kill(-pid) also reaches any processes it starts,
    // such as wine's.
    setpgid(0, 0);
    // The child starts with default signal dispositions and an empty mask, as from a shell.
    for (int s = 1; s < NSIG; ++s) signal(s, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in_fd = options.stdin_from_file ? open(in_path.c_str(), O_RDONLY) : in_pipe[0];
    dup2(in_fd, 0);
    switch (options.stdout_kind) {
      case StdoutKind::pipe:
      case StdoutKind::broken_pipe: dup2(out_pipe[1], 1); break;
      case StdoutKind::regular_file: {
        const int fd = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        close(fd);
        break;
      }
      case StdoutKind::dev_null:
      case StdoutKind::dev_full: {
        const char* device = options.stdout_kind == StdoutKind::dev_null ? "/dev/null" : "/dev/full";
        const int fd = open(device, O_WRONLY);
        dup2(fd, 1);
        close(fd);
        break;
      }
      case StdoutKind::closed: close(1); break;
    }
    dup2(err_pipe[1], 2);
    if (options.address_space_limit > 0) {
      struct rlimit limit;
      limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(options.address_space_limit);
      setrlimit(RLIMIT_AS, &limit);
    }
    // The pipes were made O_CLOEXEC, so the parent's ends close on exec, while the copies dup2
    // made on 0 to 2 stay open.
    execvpe(argv[0], argv.data(), envp.data());
    // If exec fails the child ends with status 127 and runs none of the parent's code.
    _exit(127);
  }

  // The parent closes the child's pipe ends, so reads see end of file once the child and its
  // descendants have let go of them.
  if (in_pipe[0] >= 0) close(in_pipe[0]);
  if (out_pipe[1] >= 0) close(out_pipe[1]);
  close(err_pipe[1]);

  std::thread watcher;
  if (options.while_running) watcher = std::thread(options.while_running, static_cast<int>(pid));

  ProgramRun run;
  std::size_t in_done = 0;
  int in_fd = in_pipe[1];
  // Non-blocking, so input larger than the pipe holds can never stall the loop while the child is
  // not reading.
  if (in_fd >= 0) fcntl(in_fd, F_SETFL, O_NONBLOCK);
  // With no input to give, the pipe is closed at once, so the child's first read already sees end
  // of file.
  if (in_fd >= 0 && options.stdin_bytes.empty() && !options.keep_stdin_open) {
    close(in_fd);
    in_fd = -1;
  }
  int out_fd = out_pipe[0];
  int err_fd = err_pipe[0];
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(static_cast<long long>(options.timeout_seconds * 1000));
  int status = 0;
  bool reaped = false;
  int rounds_after_exit = 0;
  // Keeps going until both output streams are closed and the child has been reaped.
  while (out_fd >= 0 || err_fd >= 0 || !reaped) {
    if (!reaped) {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid) reaped = true;
    }
    // The kill is sent only once, to the group and then to the pid, and the loop goes on to drain
    // and reap the killed child.
    if (std::chrono::steady_clock::now() > deadline && !run.timed_out) {
      run.timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
    }
    pollfd fds[3];
    int count = 0;
    if (out_fd >= 0) fds[count++] = {out_fd, POLLIN, 0};
    if (err_fd >= 0) fds[count++] = {err_fd, POLLIN, 0};
    const bool want_write = in_fd >= 0 && in_done < options.stdin_bytes.size();
    if (want_write) fds[count++] = {in_fd, POLLOUT, 0};
    if (count == 0) {
      if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      continue;
    }
    // The 20 ms timeout makes sure waitpid and the deadline are checked again even when no stream
    // is ready.
    poll(fds, static_cast<nfds_t>(count), 20);
    for (int i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == in_fd) {
        const ssize_t n = write(in_fd, options.stdin_bytes.data() + in_done,
                                options.stdin_bytes.size() - in_done);
        if (n > 0) in_done += static_cast<std::size_t>(n);
        // SIGPIPE is ignored, so a write to a reader that has gone fails with an error instead of
        // a signal. Any error but EAGAIN counts as the end of the input.
        if (n < 0 && errno != EAGAIN) in_done = options.stdin_bytes.size();
        if (in_done == options.stdin_bytes.size() && !options.keep_stdin_open) {
          close(in_fd);
          in_fd = -1;
        }
        continue;
      }
      char buf[65536];
      // A read of 0 bytes, or a failed one, means that stream is finished, so it is closed and no
      // longer polled.
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      std::string& sink = fds[i].fd == out_fd ? run.out : run.err;
      if (n > 0) {
        sink.append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        (fds[i].fd == out_fd ? out_fd : err_fd) = -1;
      }
    }
    // Wine's services may keep a copy of a pipe open after the program ended: stop reading a
    // little after the program is gone.
    if (reaped && (out_fd >= 0 || err_fd >= 0)) {
      // When more than 50 rounds have passed since reaping, the streams are dropped even if some
      // other process still holds their write ends.
      if (++rounds_after_exit > 50) {
        if (out_fd >= 0) close(out_fd);
        if (err_fd >= 0) close(err_fd);
        out_fd = err_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  if (watcher.joinable()) watcher.join();

  // Only one of these applies, so a program ended by a signal keeps exit_code -1.
  if (WIFEXITED(status)) run.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  // A regular file is read only after the program is gone, so the result holds everything it
  // wrote.
  if (options.stdout_kind == StdoutKind::regular_file) run.out = read_file(out_path);
  unlink(out_path.c_str());
  unlink(in_path.c_str());
  rmdir(work_dir.c_str());
  return run;
}

// The backslash itself is escaped too, so a printed \x0A always means a byte and never literal
// text. For example, "a\n" becomes a\x0A.
std::string escape_bytes(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}
