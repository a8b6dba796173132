// The output layer: when bytes reach a pipe and when they reach a regular file.
#include "driver/console/output.h"
#include "driver/report.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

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

}  // namespace
