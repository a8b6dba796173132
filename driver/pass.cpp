// One benchmark pass after another: fills, screen clearing, the five timed tests with their
// lines, the total and the prompt, in a fixed order that no pass changes.
#include <cstdint>

#include "driver/answer.h"
#include "driver/arrays.h"
#include "driver/build_config.h"
#include "driver/main_program.h"
#include "driver/platform/platform.h"
#include "driver/random_fill.h"
#include "driver/report.h"
#include "driver/sizes.h"
#include "driver/workloads.h"

// The main program: one routine, so that a backtrace from inside a test reads test, main
// program, main. Each pass runs every step below in this order; none is skipped or moved.
void main_program() {
  const MessageCatalogue& messages = kBuild.messages;
  // These live for the whole run, like the work arrays. A read that yields no value leaves the
  // last answer in force.
  double rhs[kOrder];
  double x[kOrder];
  std::int32_t ipvt[kOrder];
  char answer[3] = {' ', ' ', ' '};
  double stamps[10];
  double times[5];

  bool again = true;
  while (again) {
    // Only the pass-start fills are scaled: a into [0, 20), b into [0, 10); the largest fill
    // value, 1 - 2^-53, still rounds to just below each bound.
    fill_random(a, kMatrixElements);
    fill_random(b, kMatrixElements);
    for (std::size_t k = 0; k < kMatrixElements; ++k) a[k] = 20.0 * a[k];
    for (std::size_t k = 0; k < kMatrixElements; ++k) b[k] = 10.0 * b[k];

    run_shell_command(kBuild.clear_command.bytes, kBuild.clear_command.length);

    report_empty_line();
    report_notice(messages);
    report_empty_line();

    // Each test lies between two clock readings, with its untimed fills before the first; its
    // time is formed at once and printed.
    stamps[0] = read_cpu_clock();
    test1_trigonometry(a, b, kOrder, kTrigIterations);
    stamps[1] = read_cpu_clock();
    times[0] = stamps[1] - stamps[0];
    report_test_line(messages, 1, times[0]);

    fill_random(a, kMatrixElements);
    fill_random(rhs, kOrder);
    stamps[2] = read_cpu_clock();
    test2_linear_system(a, rhs, x, ipvt, kOrder);
    stamps[3] = read_cpu_clock();
    times[1] = stamps[3] - stamps[2];
    report_test_line(messages, 2, times[1]);

    fill_random(a, kMatrixElements);
    fill_random(b, kMatrixElements);
    stamps[4] = read_cpu_clock();
    test3_memory_movement(a, b, kOrder, kShiftIterations);
    stamps[5] = read_cpu_clock();
    times[2] = stamps[5] - stamps[4];
    report_test_line(messages, 3, times[2]);

    fill_random(b, kMatrixElements);
    stamps[6] = read_cpu_clock();
    test4_matrix_products(a, b, kOrder, kProductIterations);
    stamps[7] = read_cpu_clock();
    times[3] = stamps[7] - stamps[6];
    report_test_line(messages, 4, times[3]);

    fill_random(c, kVectorLength);
    stamps[8] = read_cpu_clock();
    test5_sort(c, kVectorLength);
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
    again = repeat_test(answer, kBuild);
  }
}
