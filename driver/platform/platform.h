// Operating-system services of the driver. platform_linux.cpp and platform_windows.cpp each
// implement all of them; nothing outside those two files knows which system it runs on.
#pragma once

#include <cstddef>
#include <cstdint>

// Processor time (user plus system) of the whole process in seconds, or exactly -1.0 when the
// reading fails.
double read_cpu_clock();

// 8 bytes of entropy for the random generator's seed; never fails as seen by the caller.
std::uint64_t gather_seed_entropy();

// Writes out all pending console output, runs `text` (its first `length` bytes, trailing
// blanks left out) through the system's command interpreter, waits for it and drops its status.
void run_shell_command(const char* text, std::size_t length);

// One system write or read on a file descriptor: the count moved, or -1 with errno set.
// Standard output and the error stream are untranslated in every build; standard input is in
// the C library's text mode on Windows, so CR LF arrives as LF there.
long platform_write(int fd, const void* bytes, std::size_t count);
long platform_read(int fd, void* bytes, std::size_t count);

// Waits until a descriptor whose write was refused for now (EAGAIN, a non-blocking pipe that is
// full) can take bytes again. It may return early; the caller simply tries the write again.
void wait_until_writable(int fd);

// True when the descriptor is open on a regular file (not a terminal, console, pipe or device).
bool fd_is_regular_file(int fd);

// The readings' arithmetic, apart from the system calls so that the edge values can be tested.
// Linux: the two microsecond fields and the two second fields of getrusage, each pair summed as
// 64-bit integers; the microsecond sum is not carried into the seconds before the conversion.
double cpu_reading_from_rusage(std::int64_t user_sec, std::int64_t user_usec,
                               std::int64_t system_sec, std::int64_t system_usec);
// Windows: user and kernel times in 100-nanosecond units from GetProcessTimes; each time drops
// its sub-microsecond part before the sums.
double cpu_reading_from_filetimes(std::uint64_t user_100ns, std::uint64_t kernel_100ns);
