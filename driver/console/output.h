// The output layer of standard output: each line is assembled whole, then handed on.
#pragma once

#include <cstddef>

// Sets the layer up on descriptor `fd` (standard output in the programs) with the build's line
// end; finds out once whether `fd` is a regular file, and arranges that pending output is
// written out when the process leaves through exit(). Called once, as the process starts.
void console_start(int fd, const char* line_end, std::size_t line_end_length);

// Appends bytes to the line being assembled.
void console_put(const char* bytes, std::size_t count);

// Appends the build's line end and hands the completed line on.
void console_end_line();

// Hands the line so far on without a line end (the prompt): on a terminal or pipe it is written
// at once, on a regular file it goes into the buffer like a completed line.
void console_hand_over();

// Writes out everything still pending (before a shell command, at every orderly exit).
void console_flush();
