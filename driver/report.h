// The lines of a pass's report on standard output, in the build's encoding.
#pragma once

#include "driver/messages.h"

// A bare line end.
void report_empty_line();
// One blank, the notice, the line end.
void report_notice(const MessageCatalogue& messages);
// The label of test k (1 to 5), the time in a field of 8, the test's description, the line end.
void report_test_line(const MessageCatalogue& messages, int k, double seconds);
// The total's label, the total in a field of 9, " секунд", the line end.
void report_total_line(const MessageCatalogue& messages, double seconds);
// The prompt without a line end, handed on at once.
void report_prompt(const MessageCatalogue& messages);
