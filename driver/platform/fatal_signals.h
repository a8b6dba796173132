// What the error reports take from the system they run on: the build's fatal-signal set with the
// reports' names and descriptions, and the C library's description of an error number.
#pragma once

struct FatalSignal {
  int number;
  const char* name;         // e.g. "SIGSEGV"
  const char* description;  // e.g. "Segmentation fault - invalid memory reference"
};

struct FatalSignalSet {
  const FatalSignal* signals;  // in the order of registration
  int count;
};

FatalSignalSet fatal_signal_set();

// The C library's description of error number `number`; on Linux in a locale made from the
// environment's character-type and message settings, or the plain C library's when that locale
// cannot be made. Not for signal handlers: making the locale takes heap memory.
const char* error_number_description(int number);
