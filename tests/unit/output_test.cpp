// The output layer: when bytes reach a pipe and when they reach a regular file, and what it
// remembers of a write that fails or must wait.
#include "driver/console/output.h"
#include "driver/report.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

std::string drain_pipe(int fd) {
  std::string got;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

std::string file_contents(int fd) {
  std::string got;
  char buf[65536];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = pread(fd, buf, sizeof buf, offset);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
    offset += n;
  }
  return got;
}

class PipeOutput : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(pipe2(fds_, O_NONBLOCK), 0);
    console_start(fds_[1], "\r\n", 2);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
  }
  int fds_[2];
};

TEST_F(PipeOutput, EachLineAndThePromptArriveAtOnce) {
  console_put("abc", 3);
  EXPECT_EQ(drain_pipe(fds_[0]), "");  // nothing before the line is complete
  console_end_line();
  EXPECT_EQ(drain_pipe(fds_[0]), "abc\r\n");
  report_prompt(kMessagesCp866);
  EXPECT_EQ(drain_pipe(fds_[0]), std::string(kMessagesCp866.prompt.bytes, 23));
}

TEST_F(PipeOutput, ALineLongerThanTheInitialBufferGoesOutWhole) {
  const std::string long_line(5000, 'x');
  console_put(long_line.data(), 1000);
  console_put(long_line.data() + 1000, 4000);
  console_end_line();
  EXPECT_EQ(drain_pipe(fds_[0]), long_line + "\r\n");
}

class FileOutput : public testing::Test {
 protected:
  void SetUp() override {
    char path[] = "/tmp/kelvor-output-XXXXXX";
    fd_ = mkstemp(path);
    ASSERT_GE(fd_, 0);
    unlink(path);
    console_start(fd_, "\n", 1);
  }
  void TearDown() override { close(fd_); }
  int fd_;
};

TEST_F(FileOutput, LinesWaitForTheFlush) {
  report_empty_line();
  report_notice(kMessagesUtf8);
  report_prompt(kMessagesUtf8);
  EXPECT_EQ(file_contents(fd_), "");
  console_flush();
  const std::string got = file_contents(fd_);
  EXPECT_EQ(got.size(), 1u + 98u + 36u);
  EXPECT_EQ(got.substr(0, 2), "\n ");
  EXPECT_EQ(got.substr(got.size() - 7), " (Y/N) ");
}

TEST_F(FileOutput, WrittenOutOnceFourKilobytesArePending) {
  const std::string chunk(999, 'a');  // 1000 bytes a line with its line end
  for (int i = 0; i < 4; ++i) {
    console_put(chunk.data(), chunk.size());
    console_end_line();
  }
  EXPECT_EQ(file_contents(fd_), "");
  console_put(chunk.data(), 95);
  console_end_line();  // 4096 bytes pending now
  EXPECT_EQ(file_contents(fd_).size(), 4096u);
}

TEST_F(FileOutput, AHandOverThatDoesNotFitWritesOutTheBufferFirst) {
  const std::string big(3000, 'b');
  console_put(big.data(), big.size());
  console_hand_over();                 // 3000 pending, below the threshold
  const std::string huge(9000, 'c');   // larger than the whole buffer
  console_put(huge.data(), huge.size());
  console_hand_over();
  EXPECT_EQ(file_contents(fd_), big + huge);
  console_put("d", 1);
  console_hand_over();
  console_flush();
  EXPECT_EQ(file_contents(fd_), big + huge + "d");
}

// A descriptor on which every write fails, and the reason the layer must keep for the end.
struct FailingCase {
  const char* name;
  int (*open_descriptor)();
  int expected_errno;
};

class FailingOutput : public testing::TestWithParam<FailingCase> {};

TEST_P(FailingOutput, TheFirstFailureIsRememberedAndTheReportGoesOn) {
  const int fd = GetParam().open_descriptor();
  console_start(fd, "\n", 1);
  EXPECT_EQ(console_write_failure(), 0);
  report_empty_line();
  report_notice(kMessagesUtf8);
  report_prompt(kMessagesUtf8);
  console_flush();  // a regular file's buffer fails only here
  EXPECT_EQ(console_write_failure(), GetParam().expected_errno);
  // Later lines are still tried, and fail on their own; the first reason stands.
  report_empty_line();
  console_flush();
  EXPECT_EQ(console_write_failure(), GetParam().expected_errno);
  if (fd >= 0) close(fd);
  console_start(1, "\n", 1);
  EXPECT_EQ(console_write_failure(), 0) << "a fresh start forgets the failure";
}

int open_full_device() { return open("/dev/full", O_WRONLY | O_CLOEXEC); }
int open_file_read_only() {
  char path[] = "/tmp/kelvor-output-XXXXXX";
  const int writable = mkstemp(path);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  close(writable);
  unlink(path);
  return fd;
}
int closed_descriptor() {
  const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  close(fd);
  return fd;
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, FailingOutput,
    testing::Values(FailingCase{"full_device", open_full_device, ENOSPC},
                    FailingCase{"read_only_regular_file", open_file_read_only, EBADF},
                    FailingCase{"closed", closed_descriptor, EBADF}),
    [](const testing::TestParamInfo<FailingCase>& info) { return std::string(info.param.name); });

// A standard output left non-blocking by another process: a full pipe refuses the write with
// EAGAIN until its reader makes room. The line must wait for that, not be dropped.
TEST(NonBlockingOutput, ARefusedWriteIsWaitedForAndNothingIsLost) {
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
  std::size_t filled = 0;
  const std::string block(4096, 'f');
  for (;;) {
    const ssize_t n = write(fds[1], block.data(), block.size());
    if (n < 0) break;
    filled += static_cast<std::size_t>(n);
  }
  ASSERT_EQ(errno, EAGAIN);
  const std::string line(1000, 'x');
  const std::size_t expected = filled + line.size() + 1;

  std::string got;
  std::thread reader([&] {
    // Late enough that the layer's first write has certainly been refused.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char buf[65536];
    while (got.size() < expected && std::chrono::steady_clock::now() < give_up) {
      const ssize_t n = read(fds[0], buf, sizeof buf);
      if (n > 0) got.append(buf, static_cast<std::size_t>(n));
      if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  console_start(fds[1], "\n", 1);
  console_put(line.data(), line.size());
  console_end_line();
  reader.join();
  EXPECT_EQ(console_write_failure(), 0);
  ASSERT_EQ(got.size(), expected);
  EXPECT_EQ(got.substr(filled), line + "\n");
  close(fds[0]);
  close(fds[1]);
}

}  // namespace
