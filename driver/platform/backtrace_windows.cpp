// The backtrace on Windows: the stack is walked with RtlCaptureStackBackTrace (KERNEL32), and
// the program's routines are named from the COFF symbol table that the linker leaves in the
// executable, read once at start-up into memory of its own. Code outside the executable (the
// system's DLLs) has no name here and shows as "???".
#if defined(_WIN32)

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "driver/platform/backtrace.h"

namespace {

// One function of the executable: where it starts (relative to the image base) and its name.
struct NamedRoutine {
  std::uint32_t start;
  const char* name;
};

// 18-byte records of the COFF symbol table, as stored in the file.
#pragma pack(push, 1)
struct CoffSymbol {
  union {
    char short_name[8];
    struct {
      std::uint32_t zeroes;
      std::uint32_t offset;
    } long_name;
  } name;
  std::uint32_t value;
  std::int16_t section;
  std::uint16_t type;
  std::uint8_t storage_class;
  std::uint8_t aux_count;
};
#pragma pack(pop)
static_assert(sizeof(CoffSymbol) == 18);

bool prepared = false;
std::uintptr_t image_base = 0;
std::uintptr_t image_size = 0;
NamedRoutine* routines = nullptr;
std::size_t routine_count = 0;

// Memory straight from the system, so the tables never touch the C library's heap.
void* take_pages(std::size_t bytes) {
  return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

bool read_at(HANDLE file, std::uint64_t offset, void* into, std::size_t bytes) {
  LARGE_INTEGER position;
  position.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) return false;
  char* at = static_cast<char*>(into);
  while (bytes > 0) {
    const DWORD chunk = bytes > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes);
    DWORD got = 0;
    if (!ReadFile(file, at, chunk, &got, nullptr) || got == 0) return false;
    at += got;
    bytes -= got;
  }
  return true;
}

// Reads the executable's symbol table and keeps its functions, sorted by start address.
void load_routine_names() {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image_base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image_base + dos->e_lfanew);
  const IMAGE_FILE_HEADER& header = nt->FileHeader;
  if (header.PointerToSymbolTable == 0 || header.NumberOfSymbols == 0) return;
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);

  wchar_t path[MAX_PATH];
  const DWORD path_length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (path_length == 0 || path_length >= MAX_PATH) return;
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  const std::size_t table_bytes = std::size_t{header.NumberOfSymbols} * sizeof(CoffSymbol);
  std::uint32_t strings_bytes = 0;
  char* symbols = nullptr;
  if (read_at(file, std::uint64_t{header.PointerToSymbolTable} + table_bytes, &strings_bytes,
              sizeof strings_bytes) &&
      strings_bytes >= 4) {
    symbols = static_cast<char*>(take_pages(table_bytes + strings_bytes + 1));
    if (symbols != nullptr &&
        !read_at(file, header.PointerToSymbolTable, symbols, table_bytes + strings_bytes)) {
      symbols = nullptr;
    }
  }
  CloseHandle(file);
  if (symbols == nullptr) return;
  char* strings = symbols + table_bytes;
  strings[strings_bytes] = '\0';

  // Room for every symbol's entry and, for names of up to 8 bytes stored in the record itself,
  // a NUL-terminated copy.
  routines = static_cast<NamedRoutine*>(take_pages(header.NumberOfSymbols * (sizeof(NamedRoutine) + 9)));
  if (routines == nullptr) return;
  char* short_names = reinterpret_cast<char*>(routines + header.NumberOfSymbols);
  constexpr std::uint16_t kFunctionType = 0x20;
  for (std::uint32_t i = 0; i < header.NumberOfSymbols; ++i) {
    CoffSymbol symbol;
    std::memcpy(&symbol, symbols + std::size_t{i} * sizeof(CoffSymbol), sizeof symbol);
    i += symbol.aux_count;
    if (symbol.type != kFunctionType || symbol.section <= 0 ||
        symbol.section > header.NumberOfSections) {
      continue;
    }
    const char* name;
    if (symbol.name.long_name.zeroes == 0) {
      if (symbol.name.long_name.offset >= strings_bytes) continue;
      name = strings + symbol.name.long_name.offset;
    } else {
      char* copy = short_names + routine_count * 9;
      std::memcpy(copy, symbol.name.short_name, 8);
      copy[8] = '\0';
      name = copy;
    }
    routines[routine_count++] = {sections[symbol.section - 1].VirtualAddress + symbol.value, name};
  }
  std::sort(routines, routines + routine_count,
            [](const NamedRoutine& x, const NamedRoutine& y) { return x.start < y.start; });
}

// The routine of the executable that holds `pc`, or null outside it or before its first one.
const char* routine_name(std::uintptr_t pc) {
  if (pc < image_base || pc >= image_base + image_size) return nullptr;
  const std::uintptr_t offset = pc - image_base;
  std::size_t low = 0, high = routine_count;
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (routines[middle].start <= offset) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low == 0 ? nullptr : routines[low - 1].name;
}

}  // namespace

void backtrace_prepare() {
  if (prepared) return;
  prepared = true;
  image_base = reinterpret_cast<std::uintptr_t>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image_base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image_base + dos->e_lfanew);
  image_size = nt->OptionalHeader.SizeOfImage;
  load_routine_names();
}

void backtrace_write() {
  backtrace_prepare();
  void* frames[128];
  const USHORT count = RtlCaptureStackBackTrace(0, 128, frames, nullptr);
  if (count == 0) {
    backtrace_write_failure("the stack could not be walked");
    return;
  }
  BacktraceListing listing;
  for (USHORT i = 0; i < count; ++i) {
    const std::uintptr_t pc = reinterpret_cast<std::uintptr_t>(frames[i]);
    if (routine_count == 0) {
      backtrace_list_bare_frame(listing, pc);
    } else if (!backtrace_list_frame(listing, pc, routine_name(pc), nullptr, 0)) {
      break;
    }
  }
}

#endif  // _WIN32
