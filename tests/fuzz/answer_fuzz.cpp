// Fuzz target of the answer reader: successive reads over arbitrary bytes in arbitrary chunks.
//
// Each input is read twice, once delivered whole and once in chunks whose sizes the input's
// first byte chooses; both must give the same outcomes, answers and used bytes, read after
// read. Checked as well: every read that does not fail uses at least one byte (so the reads of
// an input are bounded by its length), input is asked for no more often than it has bytes,
// nothing past the delivered bytes is touched (the rest of the buffer is poisoned), and the
// reader allocates nothing.
#include <sanitizer/allocator_interface.h>
#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/answer.h"

// The reader's program-side callers need these; the fuzz target never calls them.
long platform_read(int, void*, std::size_t) { std::abort(); }
long platform_write(int, const void*, std::size_t) { std::abort(); }
void error_termination(int) { std::abort(); }

namespace {

bool in_reader = false;
long reader_allocations = 0;

void on_malloc(const volatile void*, std::size_t) {
  if (in_reader) ++reader_allocations;
}
void on_free(const volatile void*) {}

struct Source {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at;
  std::uint32_t chunk_state;  // 0: everything in one piece
  long calls;
  long empty_calls;
};

long fuzz_fill(void* context, char* bytes, std::size_t count) {
  Source& s = *static_cast<Source*>(context);
  ++s.calls;
  std::size_t n = s.size - s.at;
  if (s.chunk_state != 0) {
    s.chunk_state = s.chunk_state * 1103515245u + 12345u;
    const std::size_t chunk = 1 + (s.chunk_state >> 16) % 9;
    if (n > chunk) n = chunk;
  }
  if (n > count) n = count;
  ASAN_UNPOISON_MEMORY_REGION(bytes, count);
  std::memcpy(bytes, s.data + s.at, n);
  ASAN_POISON_MEMORY_REGION(bytes + n, count - n);
  s.at += n;
  if (n == 0) ++s.empty_calls;
  return static_cast<long>(n);
}

struct Step {
  AnswerOutcome outcome;
  char answer[3];
  std::size_t used;  // bytes of the input used so far
};

void fail(const char* what) {
  std::fprintf(stderr, "answer_fuzz: %s\n", what);
  std::abort();
}

// Reads until a read fails or the input is used up and ended; returns the number of steps.
std::size_t read_all(const std::uint8_t* data, std::size_t size, std::uint32_t chunk_state,
                     Step* steps, std::size_t max_steps) {
  Source source = {data, size, 0, chunk_state, 0, 0};
  AnswerInput* input = new AnswerInput;
  answer_input_start(*input, fuzz_fill, &source);
  ASAN_POISON_MEMORY_REGION(input->buffer, sizeof input->buffer);
  char answer[3] = {' ', ' ', ' '};
  std::size_t count = 0;
  std::size_t used_before = 0;
  for (;;) {
    if (count == max_steps) fail("more reads than the input has bytes");
    char previous[3];
    std::memcpy(previous, answer, 3);
    in_reader = true;
    const AnswerOutcome outcome = read_answer_value(*input, answer);
    in_reader = false;
    Step& step = steps[count++];
    step.outcome = outcome;
    std::memcpy(step.answer, answer, 3);
    step.used = source.at - (input->end - input->next);
    if (outcome == AnswerOutcome::no_value && std::memcmp(previous, answer, 3) != 0) {
      fail("a read with no value changed the answer");
    }
    if (outcome != AnswerOutcome::value && outcome != AnswerOutcome::no_value) break;
    if (step.used <= used_before) fail("a read that did not fail used no byte");
    used_before = step.used;
  }
  if (source.empty_calls > 1) fail("input asked for again after it had ended");
  if (source.calls > static_cast<long>(size) + 1) {
    fail("input asked for more often than it has bytes");
  }
  ASAN_UNPOISON_MEMORY_REGION(input->buffer, sizeof input->buffer);
  delete input;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  __sanitizer_install_malloc_and_free_hooks(on_malloc, on_free);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint32_t chunk_state = 1u + data[0];
  ++data;
  --size;
  // Every read but the last uses a byte, so size + 1 reads at most.
  const std::size_t max_steps = size + 1;
  Step* whole = new Step[max_steps];
  Step* chunked = new Step[max_steps];
  const std::size_t whole_count = read_all(data, size, 0, whole, max_steps);
  const std::size_t chunked_count = read_all(data, size, chunk_state, chunked, max_steps);
  if (whole_count != chunked_count) fail("chunking changed the number of reads");
  for (std::size_t i = 0; i < whole_count; ++i) {
    if (whole[i].outcome != chunked[i].outcome) fail("chunking changed an outcome");
    if (std::memcmp(whole[i].answer, chunked[i].answer, 3) != 0) fail("chunking changed an answer");
    if (whole[i].used != chunked[i].used) fail("chunking changed the bytes a read used");
  }
  if (reader_allocations != 0) fail("the reader allocated memory");
  delete[] whole;
  delete[] chunked;
  return 0;
}
