// A test-only program that ends the way the error reports must handle: a write through a null
// pointer, a heap that runs out, a forced allocation failure, or a signal from outside while it
// spins or allocates. Usage: crash_probe <mode> [ready-file]; see main below for the modes.
#include <cstdio>
#include <cstring>

#include "driver/console/output.h"
#include "driver/platform/errors.h"
#include "driver/platform/heap.h"

// C linkage and no inlining, so each routine has its own, plainly named, frame in a backtrace.
extern "C" {

// Tells the test that the handlers are in place: the named file is created.
__attribute__((noinline)) void probe_announce_ready(const char* ready_file) {
  if (ready_file == nullptr) return;
  if (std::FILE* ready = std::fopen(ready_file, "w")) std::fclose(ready);
}

__attribute__((noinline)) void probe_null_write() {
  volatile int* volatile nowhere = nullptr;
  *nowhere = 1;
}

__attribute__((noinline)) void probe_spin() {
  volatile unsigned long long turns = 0;
  for (;;) turns = turns + 1;
}

// Blocks of changing sizes taken and given back without end, so that most of the time goes to
// malloc and free and a signal from outside is likely to land inside them.
__attribute__((noinline)) void probe_allocate_forever() {
  unsigned int size = 1;
  for (;;) {
    size = size * 1103515245u + 12345u;
    char* block = static_cast<char*>(heap_take(1 + (size >> 16) % 200000));
    block[0] = 1;
    heap_release(block);
  }
}

// 16 MiB blocks kept until the heap gives no more (under an address-space limit).
__attribute__((noinline)) void probe_exhaust_heap() {
  for (;;) {
    char* block = static_cast<char*>(heap_take(16u << 20));
    block[0] = 1;
  }
}

__attribute__((noinline)) void probe_forced_failure() {
  heap_fail_request(1);
  char* block = static_cast<char*>(heap_take(100));
  block[0] = 1;
}

__attribute__((noinline)) void probe_error_termination() { error_termination(2); }

}  // extern "C"

int main(int argc, char** argv) {
  install_fatal_signal_handlers();
  // A line left pending in the console layer: the error stops must write it out as they exit.
  console_start(1, "\n", 1);
  console_put("pending", 7);
  console_end_line();
  const char* mode = argc > 1 ? argv[1] : "";
  const char* ready_file = argc > 2 ? argv[2] : nullptr;
  probe_announce_ready(ready_file);
  if (std::strcmp(mode, "null-write") == 0) probe_null_write();
  if (std::strcmp(mode, "spin") == 0) probe_spin();
  if (std::strcmp(mode, "allocate-forever") == 0) probe_allocate_forever();
  if (std::strcmp(mode, "exhaust-heap") == 0) probe_exhaust_heap();
  if (std::strcmp(mode, "forced-failure") == 0) probe_forced_failure();
  if (std::strcmp(mode, "error-termination") == 0) probe_error_termination();
  return 0;
}
