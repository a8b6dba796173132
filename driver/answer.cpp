// The answer reader: one free-form value per read, byte by byte, and the repeat test on it.
#include "driver/answer.h"

#include <cerrno>
#include <cstring>

#include "driver/platform/errors.h"
#include "driver/platform/platform.h"

namespace {

constexpr int kEndOfInput = -1;
constexpr long long kMaxRepeatCount = 200'000'000;

bool is_white(int c) { return c == ' ' || c == '\t' || c == '\r'; }

bool is_separator(int c) {
  return is_white(c) || c == '\n' || c == ',' || c == ';' || c == '/';
}

bool is_quote(int c) { return c == '\'' || c == '"'; }

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// The next byte (0 to 255) without using it, or kEndOfInput. Input is asked for only here,
// and only when every delivered byte has been used, so a read never waits for bytes it does
// not need.
int look(AnswerInput& input) {
  if (input.next == input.end) {
    if (input.ended) return kEndOfInput;
    const long got = input.fill(input.context, input.buffer, sizeof input.buffer);
    if (got <= 0) {
      input.ended = true;
      return kEndOfInput;
    }
    input.next = 0;
    input.end = static_cast<std::size_t>(got);
  }
  return static_cast<unsigned char>(input.buffer[input.next]);
}

// Uses the byte that look() has just returned.
void take(AnswerInput& input) { ++input.next; }

// Uses blanks, tabs and CRs; returns the first other byte, looked at only.
int skip_white(AnswerInput& input) {
  int c = look(input);
  while (is_white(c)) {
    take(input);
    c = look(input);
  }
  return c;
}

// The bytes of a value that can be stored; the rest of a longer value is counted out, not kept.
struct Collected {
  char bytes[3];
  std::size_t stored;
};

void collect(Collected& value, int c) {
  if (value.stored < sizeof value.bytes) value.bytes[value.stored++] = static_cast<char>(c);
}

// Where the line stands once the value (or the separator in its place) has been dealt with:
// the last byte taken or looked at was a line end or the input has ended; a slash that ended
// the value or stood for it was the last byte taken; or the line goes on.
enum class LineState { done, after_slash, going_on };

// After the value: white space, then at most one comma or semicolon with the white space after
// it, one slash or one line end. Any other byte is left for the rest-of-line step.
LineState after_value(AnswerInput& input) {
  int c = skip_white(input);
  if (c == kEndOfInput) return LineState::done;
  if (c == ',' || c == ';') {
    take(input);
    c = skip_white(input);
    return c == '\n' || c == kEndOfInput ? LineState::done : LineState::going_on;
  }
  if (c == '/') {
    take(input);
    return LineState::after_slash;
  }
  if (c == '\n') {
    take(input);
    return LineState::done;
  }
  return LineState::going_on;
}

// Drops what is left of the line, its line end included. A slash as the input's last byte
// counts as end of input: returns false then.
bool drop_rest_of_line(AnswerInput& input, LineState state) {
  if (state == LineState::done) return true;
  int c = look(input);
  if (c == kEndOfInput) return state != LineState::after_slash;
  while (c != kEndOfInput) {
    take(input);
    if (c == '\n') break;
    c = look(input);
  }
  return true;
}

// Unquoted bytes up to a separator or the end of input, neither of which is taken.
void collect_unquoted(AnswerInput& input, Collected& value) {
  for (int c = look(input); c != kEndOfInput && !is_separator(c); c = look(input)) {
    take(input);
    collect(value, c);
  }
}

// The bytes after an opening `quote` up to its closing one; a doubled quote stands for one,
// CR and line end are dropped so that the value runs on over line ends. False when the closing
// quote is followed by a byte that is no separator.
bool collect_quoted(AnswerInput& input, int quote, Collected& value) {
  for (;;) {
    const int c = look(input);
    if (c == kEndOfInput) return true;
    take(input);
    if (c == quote) {
      const int after = look(input);
      if (after != quote) return after == kEndOfInput || is_separator(after);
      take(input);
      collect(value, quote);
    } else if (c != '\r' && c != '\n') {
      collect(value, c);
    }
  }
}

// Passes over the empty lines after the first line end (already taken) and returns the first
// byte of the value, looked at only; kEndOfInput when the input ends first. A comma or a slash
// at the head of such a line is passed over rather than standing for a missing value.
int skip_empty_lines(AnswerInput& input) {
  for (;;) {
    int c = skip_white(input);
    if (c == kEndOfInput) return c;
    if (c == '\n') {
      take(input);
      continue;
    }
    if (c == ',') {
      take(input);
      c = skip_white(input);
      if (c == '\n') continue;
      return c;
    }
    if (c == '/') {
      take(input);
      return look(input);
    }
    return c;
  }
}

}  // namespace

void answer_input_start(AnswerInput& input, long (*fill)(void*, char*, std::size_t),
                        void* context) {
  input.fill = fill;
  input.context = context;
  input.next = 0;
  input.end = 0;
  input.ended = false;
}

AnswerOutcome read_answer_value(AnswerInput& input, char answer[3]) {
  Collected value = {{' ', ' ', ' '}, 0};
  bool has_value = false;
  LineState state = LineState::going_on;

  int c = skip_white(input);
  if (c == kEndOfInput) return AnswerOutcome::end_of_input;
  if (c == ',' || c == ';' || c == '/') {
    state = after_value(input);
  } else {
    if (c == '\n') {
      take(input);
      c = skip_empty_lines(input);
    }
    // c is the value's first byte, looked at only.
    if (c == kEndOfInput) return AnswerOutcome::end_of_input;
    if (is_separator(c)) {
      state = after_value(input);
    } else {
      take(input);
      has_value = true;
      if (is_digit(c)) {
        // Digits are a repeat count when an asterisk follows, else the value's own bytes. The
        // count saturates just above the limit so that any run of digits stays bounded.
        long long count = c - '0';
        collect(value, c);
        for (c = look(input); is_digit(c); c = look(input)) {
          take(input);
          collect(value, c);
          count = count * 10 + (c - '0');
          if (count > kMaxRepeatCount) count = kMaxRepeatCount + 1;
        }
        if (c == '*') {
          take(input);
          if (count == 0) return AnswerOutcome::zero_repeat_count;
          if (count > kMaxRepeatCount) return AnswerOutcome::repeat_count_overflow;
          value = {{' ', ' ', ' '}, 0};
          c = look(input);
          if (c == kEndOfInput) return AnswerOutcome::end_of_input;
          if (is_separator(c)) {
            has_value = false;
          } else {
            take(input);
            if (is_quote(c)) {
              if (!collect_quoted(input, c, value)) return AnswerOutcome::invalid_string;
            } else {
              collect(value, c);
              collect_unquoted(input, value);
            }
          }
        } else {
          collect_unquoted(input, value);
        }
      } else if (is_quote(c)) {
        if (!collect_quoted(input, c, value)) return AnswerOutcome::invalid_string;
      } else {
        collect(value, c);
        collect_unquoted(input, value);
      }
      state = after_value(input);
    }
  }

  if (!drop_rest_of_line(input, state)) return AnswerOutcome::end_of_input;
  if (!has_value) return AnswerOutcome::no_value;
  std::memcpy(answer, value.bytes, sizeof value.bytes);
  return AnswerOutcome::value;
}

namespace {

struct TextBuilder {
  char* text;
  std::size_t capacity;
  std::size_t length;
};

void append(TextBuilder& out, const char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count && out.length < out.capacity; ++i) {
    out.text[out.length++] = bytes[i];
  }
}

void append(TextBuilder& out, const char* text) { append(out, text, std::strlen(text)); }

void append_decimal(TextBuilder& out, int number) {
  char digits[12];
  std::size_t count = 0;
  unsigned int rest = number < 0 ? 0u - static_cast<unsigned int>(number)
                                 : static_cast<unsigned int>(number);
  do {
    digits[count++] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (number < 0) append(out, "-");
  while (count > 0) append(out, &digits[--count], 1);
}

const char* failure_text(AnswerOutcome outcome) {
  switch (outcome) {
    case AnswerOutcome::zero_repeat_count: return "Zero repeat count in item 1 of list input";
    case AnswerOutcome::repeat_count_overflow:
      return "Repeat count overflow in item 1 of list input";
    case AnswerOutcome::invalid_string: return "Invalid string input in item 1";
    default: return "End of file";
  }
}

long read_standard_input(void*, char* bytes, std::size_t count) {
  for (;;) {
    const long got = platform_read(0, bytes, count);
    if (got >= 0) return got;
    // A read that fails for any reason but a signal yields nothing more, as an ended input.
    if (errno != EINTR) return 0;
  }
}

// Descriptor 0 for the whole run: bytes delivered after one pass's answer wait here for the next.
AnswerInput standard_input = {read_standard_input, nullptr, {}, 0, 0, false};

}  // namespace

std::size_t format_answer_failure(AnswerOutcome outcome, const BuildProfile& profile, char* text,
                                  std::size_t capacity) {
  TextBuilder out = {text, capacity, 0};
  append(out, "At line ");
  append_decimal(out, profile.answer_read_line);
  append(out, " of file ");
  append(out, profile.program_name);
  append(out, " (unit = 5, file = 'stdin')\n");
  append(out, "Runtime error: ");
  append(out, failure_text(outcome));
  append(out, "\n");
  return out.length;
}

void report_answer_failure(AnswerOutcome outcome, const BuildProfile& profile) {
  // Built on the stack and written directly: the report takes nothing from the heap.
  char text[256];
  const std::size_t length = format_answer_failure(outcome, profile, text, sizeof text);
  const long written = platform_write(2, text, length);
  (void)written;
  error_termination(2);
}

void read_answer(char answer[3], const BuildProfile& profile) {
  const AnswerOutcome outcome = read_answer_value(standard_input, answer);
  if (outcome != AnswerOutcome::value && outcome != AnswerOutcome::no_value) {
    report_answer_failure(outcome, profile);
  }
}

bool repeat_test(const char answer[3], const BuildProfile& profile) {
  for (const Text& letter : profile.repeat_letters) {
    bool match = std::memcmp(answer, letter.bytes, letter.length) == 0;
    for (std::size_t i = letter.length; i < 3; ++i) match = match && answer[i] == ' ';
    if (match) return true;
  }
  return false;
}
