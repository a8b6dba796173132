// Assembles each report line in the output layer and hands it on whole.
#include "driver/report.h"

#include "driver/console/output.h"
#include "driver/fixed_field.h"

namespace {

// Passes exactly text.length bytes on, so the catalogue text needs no terminator.
void put(const Text& text) { console_put(text.bytes, text.length); }

// The callers use widths 8 and 9, which fit the 16-byte buffer; exactly width bytes of it are
// passed on.
void put_field(double value, int width) {
  char field[16];
  format_fixed_field(value, width, field);
  console_put(field, static_cast<std::size_t>(width));
}

}  // namespace

void report_empty_line() { console_end_line(); }

void report_notice(const MessageCatalogue& messages) {
  console_put(" ", 1);
  put(messages.notice);
  console_end_line();
}

void report_test_line(const MessageCatalogue& messages, int k, double seconds) {
  // k counts from 1, so test k is entry k - 1 of both catalogue arrays.
  put(messages.test_label[k - 1]);
  put_field(seconds, 8);
  put(messages.test_description[k - 1]);
  console_end_line();
}

void report_total_line(const MessageCatalogue& messages, double seconds) {
  put(messages.total_label);
  put_field(seconds, 9);
  put(messages.total_unit);
  console_end_line();
}

void report_prompt(const MessageCatalogue& messages) {
  put(messages.prompt);
  // The prompt has no line end, so the output layer is told to pass the partial line on at once.
  console_hand_over();
}
