// Standard output for the report. On anything but a regular file each hand-over is one system
// write of the whole line (continued when the system takes it in part, repeated when a signal
// interrupts it). On a regular file hand-overs collect in an 8192-byte buffer that is written
// out at a line's end once 4096 bytes are pending, when a hand-over does not fit, and on flush.
// A write the system cannot take yet (a descriptor left non-blocking) is waited for and retried;
// a write that fails is dropped and only remembered, for the run's end to report.
#include "driver/console/output.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "driver/platform/errors.h"
#include "driver/platform/heap.h"
#include "driver/platform/platform.h"

namespace {

constexpr std::size_t kFileBufferSize = 8192;
constexpr std::size_t kFileWriteThreshold = 4096;
constexpr std::size_t kInitialLineCapacity = 512;

int out_fd = 1;
bool to_regular_file = false;
char line_end[2] = {'\n', 0};
std::size_t line_end_length = 1;

// The line being assembled; it starts in static storage and moves to the heap only for a line
// longer than any the report writes.
char initial_line[kInitialLineCapacity];
char* line = initial_line;
std::size_t line_length = 0;
std::size_t line_capacity = kInitialLineCapacity;

char file_buffer[kFileBufferSize];
std::size_t file_pending = 0;

// errno of the first write that failed, 0 while none has.
int first_write_failure = 0;

// Writes all `count` bytes. On a failure the rest is dropped and the report goes on; only the
// first failure's reason is kept.
void write_all(const char* bytes, std::size_t count) {
  while (count > 0) {
    const long written = platform_write(out_fd, bytes, count);
    if (written > 0) {
      bytes += written;
      count -= static_cast<std::size_t>(written);
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      wait_until_writable(out_fd);
      continue;
    }
    // A write that moves nothing without an error would be repeated forever: it counts as an
    // I/O failure.
    if (first_write_failure == 0) first_write_failure = written < 0 ? errno : EIO;
    return;
  }
}

void write_out_file_buffer() {
  if (file_pending == 0) return;
  write_all(file_buffer, file_pending);
  file_pending = 0;
}

void hand_over_line() {
  if (!to_regular_file) {
    write_all(line, line_length);
  } else {
    if (file_pending + line_length > kFileBufferSize) {
      write_out_file_buffer();
    }
    if (line_length > kFileBufferSize) {
      write_all(line, line_length);
    } else {
      std::memcpy(file_buffer + file_pending, line, line_length);
      file_pending += line_length;
      if (file_pending >= kFileWriteThreshold) write_out_file_buffer();
    }
  }
  line_length = 0;
}

void flush_at_exit() { console_flush(); }

}  // namespace

void console_start(int fd, const char* end, std::size_t end_length) {
  static bool exit_flush_registered = false;
  out_fd = fd;
  to_regular_file = fd_is_regular_file(fd);
  line_end_length = end_length;
  std::memcpy(line_end, end, end_length);
  line_length = 0;
  file_pending = 0;
  first_write_failure = 0;
  if (!exit_flush_registered) {
    exit_flush_registered = true;
    std::atexit(flush_at_exit);
  }
}

void console_put(const char* bytes, std::size_t count) {
  if (line_length + count > line_capacity) {
    std::size_t capacity = line_capacity;
    while (capacity < line_length + count) capacity *= 2;
    char* grown = static_cast<char*>(heap_take(capacity));
    std::memcpy(grown, line, line_length);
    if (line != initial_line) heap_release(line);
    line = grown;
    line_capacity = capacity;
  }
  std::memcpy(line + line_length, bytes, count);
  line_length += count;
}

void console_end_line() {
  console_put(line_end, line_end_length);
  hand_over_line();
}

void console_hand_over() { hand_over_line(); }

void console_flush() { write_out_file_buffer(); }

int console_write_failure() { return first_write_failure; }

void console_finish() {
  console_flush();
  if (first_write_failure == 0) return;
  errno = first_write_failure;
  system_error_stop("Cannot write to standard output");
}
