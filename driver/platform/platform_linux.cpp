// The platform services on Linux: getrusage, getentropy, /bin/sh through system(), read/write.
#include "driver/platform/platform.h"

#if !defined(_WIN32)

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>



double read_cpu_clock() {
  struct rusage usage;
  if (getrusage(RUSAGE_SELF, &usage) != 0) return -1.0;
  return cpu_reading_from_rusage(usage.ru_utime.tv_sec, usage.ru_utime.tv_usec,
                                 usage.ru_stime.tv_sec, usage.ru_stime.tv_usec);
}

std::uint64_t gather_seed_entropy() {
  std::uint64_t seed = 0;
  if (getentropy(&seed, sizeof seed) == 0) return seed;
  const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    // A short read leaves some bytes as they were; any value serves as a seed then.
    const ssize_t got = read(fd, &seed, sizeof seed);
    (void)got;
    close(fd);
    return seed;
  }
  // Last resort: the time of day and the process id, mixed with a fixed odd constant.
  seed = 0x9E3779B97F4A7C15ull;
  struct timeval now;
  if (gettimeofday(&now, nullptr) == 0) {
    seed ^= static_cast<std::uint64_t>(now.tv_sec) ^ static_cast<std::uint64_t>(now.tv_usec);
  }
  return seed ^ static_cast<std::uint64_t>(getpid());
}

long platform_write(int fd, const void* bytes, std::size_t count) {
  return static_cast<long>(write(fd, bytes, count));
}

long platform_read(int fd, void* bytes, std::size_t count) {
  return static_cast<long>(read(fd, bytes, count));
}

void wait_until_writable(int fd) {
  // An interrupted or failed poll just returns: the write that follows says what is wrong.
  pollfd writable = {fd, POLLOUT, 0};
  poll(&writable, 1, -1);
}

bool fd_is_regular_file(int fd) {
  struct stat info;
  return fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

#endif  // !_WIN32
