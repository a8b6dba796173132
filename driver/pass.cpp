// One benchmark pass after another: fills, screen clearing, the five timed tests with their
// lines, the total and the prompt, in a fixed order that no pass changes.
#include "driver/answer.h"
#include "driver/build_config.h"
#include "driver/main_program.h"
#include "driver/platform/platform.h"
#include "driver/report.h"

namespace {

// Runs one pass; returns whether the next one runs.
bool run_pass(char answer[3]) {
  const MessageCatalogue& messages = kBuild.messages;
  double stamps[10];
  double times[5];

  run_shell_command(kBuild.clear_command.bytes, kBuild.clear_command.length);

  report_empty_line();
  report_notice(messages);
  report_empty_line();

  // Each test lies between two clock readings; its time is formed at once and printed.
  stamps[0] = read_cpu_clock();
  stamps[1] = read_cpu_clock();
  times[0] = stamps[1] - stamps[0];
  report_test_line(messages, 1, times[0]);

  stamps[2] = read_cpu_clock();
  stamps[3] = read_cpu_clock();
  times[1] = stamps[3] - stamps[2];
  report_test_line(messages, 2, times[1]);

  stamps[4] = read_cpu_clock();
  stamps[5] = read_cpu_clock();
  times[2] = stamps[5] - stamps[4];
  report_test_line(messages, 3, times[2]);

  stamps[6] = read_cpu_clock();
  stamps[7] = read_cpu_clock();
  times[3] = stamps[7] - stamps[6];
  report_test_line(messages, 4, times[3]);

  stamps[8] = read_cpu_clock();
  stamps[9] = read_cpu_clock();
  times[4] = stamps[9] - stamps[8];
  report_test_line(messages, 5, times[4]);

  report_empty_line();
  // Summed from zero in test order, from the unrounded times.
  double total = 0.0;
  for (double t : times) total = total + t;
  report_total_line(messages, total);
  report_empty_line();
  report_prompt(messages);

  read_answer(answer, kBuild);
  return repeat_test(answer, kBuild);
}

}  // namespace

void main_program() {
  // Lives for the whole run: a read that yields no value leaves the last answer in force.
  char answer[3] = {' ', ' ', ' '};
  bool again = true;
  while (again) again = run_pass(answer);
}
