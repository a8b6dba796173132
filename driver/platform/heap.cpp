// The checked heap over the C library's malloc and free, with counters for tests.
#include "driver/platform/heap.h"

#include <cerrno>
#include <cstdlib>

#include "driver/platform/errors.h"

namespace {
long long live_blocks = 0;
long long blocks_taken = 0;
long long fail_countdown = 0;
}  // namespace

void* heap_take(std::size_t bytes) {
  void* block = nullptr;
  // When a countdown set by heap_fail_request reaches zero, malloc is skipped and errno is set, so
  // system_error_stop reports the request as a real malloc failure would be reported; because that
  // stop never returns, the counters are left as they were.
  if (fail_countdown > 0 && --fail_countdown == 0) {
    errno = ENOMEM;
  } else {
    block = std::malloc(bytes);
  }
  if (block == nullptr) system_error_stop("Memory allocation failed");
  ++live_blocks;
  ++blocks_taken;
  return block;
}

void heap_release(void* block) {
  std::free(block);
  --live_blocks;
}

long long heap_live_blocks() { return live_blocks; }
long long heap_blocks_taken() { return blocks_taken; }
void heap_fail_request(long long nth) { fail_countdown = nth; }
