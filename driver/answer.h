// The answer to the repeat prompt: one free-form value read from standard input, and the test.
#pragma once

#include <cstddef>

#include "driver/build_profile.h"

// Where the reader's bytes come from, with what has been delivered but not yet used. The
// program has one of these on descriptor 0 for the whole run, so that input a read leaves
// stays for the next pass's read; tests give their own `fill` to deliver bytes in chunks.
struct AnswerInput {
  // Puts up to `count` bytes into `bytes`, waiting until there are some; returns how many,
  // or 0 when the input has ended.
  long (*fill)(void* context, char* bytes, std::size_t count);
  void* context;
  char buffer[4096];
  std::size_t next;  // first byte of `buffer` not yet used
  std::size_t end;   // one past the last byte delivered
  bool ended;        // once the input has ended it stays ended: no later read waits again
};

// An input on `fill` with nothing delivered yet.
void answer_input_start(AnswerInput& input, long (*fill)(void*, char*, std::size_t),
                        void* context);

// How one read ended. Only `value` writes `answer`; `no_value` leaves it as it was; the other
// four end the process in the program (report_answer_failure).
enum class AnswerOutcome {
  value,
  no_value,
  end_of_input,
  zero_repeat_count,
  repeat_count_overflow,
  invalid_string,
};

// Takes one value from `input`: its first 3 bytes go into `answer`, blank-filled; the rest of
// the value is passed over, so no input, however long, takes more memory than `input` holds.
AnswerOutcome read_answer_value(AnswerInput& input, char answer[3]);

// The report of a failed read for `profile`'s program: the locus line and the error line, each
// ended by LF. Writes at most `capacity` bytes into `text` and returns how many it wrote.
std::size_t format_answer_failure(AnswerOutcome outcome, const BuildProfile& profile, char* text,
                                  std::size_t capacity);

// Writes that report to the error stream, then ends the process with status 2 and the
// backtrace trailer.
[[noreturn]] void report_answer_failure(AnswerOutcome outcome, const BuildProfile& profile);

// The answer step's read on standard input: `answer` gets the value, or keeps its bytes when
// the read yields none; end of input and a malformed answer end the process.
void read_answer(char answer[3], const BuildProfile& profile);

// True when `answer` is one of the profile's four repeat letters followed only by blanks.
bool repeat_test(const char answer[3], const BuildProfile& profile);
