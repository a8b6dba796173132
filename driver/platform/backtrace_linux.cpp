// The backtrace on Linux: GCC's libbacktrace walks the stack and reads the program's own debug
// information and the shared libraries' symbol tables, with its mmap-based allocator, so that
// once prepared it may run inside a signal handler.
#if !defined(_WIN32)

#include <backtrace.h>

#include "driver/platform/backtrace.h"

namespace {

backtrace_state* state = nullptr;
bool prepared = false;
// Without line information the walk falls back to symbol-table names only.
bool have_debug_info = true;
// Why no backtrace can be produced, kept from the preparation for every later report.
char failure_reason[200] = "";

void copy_reason(char (&to)[200], const char* message) {
  std::size_t i = 0;
  for (; message != nullptr && message[i] != '\0' && i + 1 < sizeof to; ++i) to[i] = message[i];
  to[i] = '\0';
}

void keep_failure_reason(const char* message) { copy_reason(failure_reason, message); }

void on_prepare_error(void*, const char* message, int errnum) {
  // -1 means the program has no debug information: names then come from the symbol tables.
  if (errnum == -1) {
    have_debug_info = false;
  } else if (failure_reason[0] == '\0') {
    keep_failure_reason(message);
  }
}

int on_prepare_frame(void*, uintptr_t, const char*, int, const char*) { return 0; }
void on_prepare_symbol(void*, uintptr_t, const char*, uintptr_t, uintptr_t) {}

// A lookup can fail part-way, for instance when no more memory can be mapped for the line
// information of a compilation unit once the address space is used up. The frame is then still
// listed with its name from the symbol table, only without file and line; the reason stands in
// the backtrace's place only when no entry at all could be listed.
char walk_failure[200] = "";
bool walk_failed = false;

void on_walk_error(void*, const char* message, int) {
  if (walk_failed) return;
  walk_failed = true;
  copy_reason(walk_failure, message);
}
void on_symbol_error(void*, const char*, int) {}

void on_symbol(void* data, uintptr_t, const char* symbol, uintptr_t, uintptr_t) {
  *static_cast<const char**>(data) = symbol;
}

// The name in the symbol tables for code without debug information (the C library's).
const char* symbol_name(uintptr_t pc) {
  const char* name = nullptr;
  backtrace_syminfo(state, pc, on_symbol, on_symbol_error, &name);
  return name;
}

int on_frame(void* data, uintptr_t pc, const char* file, int line, const char* function) {
  if (function == nullptr) function = symbol_name(pc);
  const bool go_on =
      backtrace_list_frame(*static_cast<BacktraceListing*>(data), pc, function, file, line);
  return go_on ? 0 : 1;
}

int on_simple_frame(void* data, uintptr_t pc) {
  BacktraceListing& listing = *static_cast<BacktraceListing*>(data);
  return backtrace_list_frame(listing, pc, symbol_name(pc), nullptr, 0) ? 0 : 1;
}

}  // namespace

void backtrace_prepare() {
  if (prepared) return;
  prepared = true;
  state = backtrace_create_state(nullptr, 0, on_prepare_error, nullptr);
  if (state == nullptr) {
    if (failure_reason[0] == '\0') keep_failure_reason("no state for the backtrace");
    return;
  }
  // The first lookups open and map the program and its libraries and read their tables; done
  // here, no handler ever has to.
  backtrace_full(state, 0, on_prepare_frame, on_prepare_error, nullptr);
  backtrace_syminfo(state, reinterpret_cast<uintptr_t>(&backtrace_prepare), on_prepare_symbol,
                    on_prepare_error, nullptr);
}

void backtrace_write() {
  backtrace_prepare();
  if (state == nullptr) {
    backtrace_write_failure(failure_reason);
    return;
  }
  BacktraceListing listing;
  // This routine's own frame and those of the reports that called it are left out as support
  // frames, like every other.
  walk_failed = false;
  if (have_debug_info) {
    backtrace_full(state, 0, on_frame, on_walk_error, &listing);
  } else {
    backtrace_simple(state, 0, on_simple_frame, on_walk_error, &listing);
  }
  if (walk_failed && listing.next_number == 0) backtrace_write_failure(walk_failure);
}

#endif  // !_WIN32
