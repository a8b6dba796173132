// The platform services on Windows: GetProcessTimes, rand_s, msvcrt's system(), _read/_write.
#include "driver/platform/platform.h"

#if defined(_WIN32)

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>



namespace {

// Standard output and the error stream are put in binary mode as the process starts, before
// anything is written: the report writes its own CR LF, the error reports a bare LF.
struct BinaryConsoleStreams {
  BinaryConsoleStreams() {
    _setmode(1, _O_BINARY);
    _setmode(2, _O_BINARY);
  }
};
BinaryConsoleStreams binary_console_streams;

using RandS = int(__cdecl*)(unsigned int*);
using RtlGenRandom = BOOLEAN(WINAPI*)(PVOID, ULONG);

}  // namespace

double read_cpu_clock() {
  if (GetVersion() & 0x80000000u) return -1.0;  // not the NT family: no process times
  FILETIME creation, exit, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &creation, &exit, &kernel, &user)) return -1.0;
  const std::uint64_t user_units =
      (static_cast<std::uint64_t>(user.dwHighDateTime) << 32) | user.dwLowDateTime;
  const std::uint64_t kernel_units =
      (static_cast<std::uint64_t>(kernel.dwHighDateTime) << 32) | kernel.dwLowDateTime;
  return cpu_reading_from_filetimes(user_units, kernel_units);
}

std::uint64_t gather_seed_entropy() {
  // rand_s is looked up in the msvcrt.dll already loaded; older ones lack it, and then
  // advapi32's SystemFunction036 (RtlGenRandom) gives the bytes instead.
  static RandS rand_s_fn = nullptr;
  static RtlGenRandom gen_random_fn = nullptr;
  static bool looked_up = false;
  if (!looked_up) {
    looked_up = true;
    if (HMODULE msvcrt = GetModuleHandleW(L"msvcrt.dll")) {
      rand_s_fn = reinterpret_cast<RandS>(reinterpret_cast<void*>(GetProcAddress(msvcrt, "rand_s")));
    }
    if (rand_s_fn == nullptr) {
      if (HMODULE advapi = LoadLibraryW(L"advapi32.dll")) {
        gen_random_fn = reinterpret_cast<RtlGenRandom>(
            reinterpret_cast<void*>(GetProcAddress(advapi, "SystemFunction036")));
      }
    }
  }
  unsigned int halves[2] = {0, 0};
  for (unsigned int& half : halves) {
    if (rand_s_fn != nullptr) {
      rand_s_fn(&half);
    } else if (gen_random_fn != nullptr) {
      gen_random_fn(&half, sizeof half);
    }
  }
  return static_cast<std::uint64_t>(halves[0]) | (static_cast<std::uint64_t>(halves[1]) << 32);
}

long platform_write(int fd, const void* bytes, std::size_t count) {
  const unsigned int chunk = count > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(count);
  return _write(fd, bytes, chunk);
}

long platform_read(int fd, void* bytes, std::size_t count) {
  const unsigned int chunk = count > 0x40000000u ? 0x40000000u : static_cast<unsigned int>(count);
  return _read(fd, bytes, chunk);
}

void wait_until_writable(int) {
  // msvcrt offers no wait on a descriptor; a short pause before the next try serves.
  Sleep(1);
}

bool fd_is_regular_file(int fd) {
  struct _stat64 info;
  return _fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}

#endif  // _WIN32
