// What the Windows executables are made of: their imports, stack reserve and address awareness.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/e2e/run_program.h"

namespace {

std::string headers_of(const std::string& path) {
  // Runs objdump's private-header dump on the executable and returns what it prints, error text
  // included through 2>&1; if popen fails the result is empty, so every header check fails.
  const std::string command = "x86_64-w64-mingw32-objdump -p '" + path + "' 2>&1";
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    pclose(pipe);
  }
  return text;
}

std::vector<ProgramUnderTest> windows_programs() {
  std::vector<ProgramUnderTest> all;
  // Only the Windows builds among the real programs are checked.
  for (const ProgramUnderTest& p : real_programs()) {
    if (p.windows) all.push_back(p);
  }
  return all;
}

class WindowsExecutable : public testing::TestWithParam<ProgramUnderTest> {};

TEST_P(WindowsExecutable, ImportsOnlyKernel32AndMsvcrt) {
  const std::string headers = headers_of(GetParam().path);
  std::set<std::string> dlls;
  // Each search resumes one byte past the last match, so every import entry is collected once;
  // duplicates collapse in the set.
  for (std::size_t at = headers.find("DLL Name: "); at != std::string::npos;
       at = headers.find("DLL Name: ", at + 1)) {
    // 10 is the length of "DLL Name: "; the name runs from there to the line end.
    const std::size_t start = at + 10;
    dlls.insert(headers.substr(start, headers.find('\n', start) - start));
  }
  EXPECT_EQ(dlls, (std::set<std::string>{"KERNEL32.dll", "msvcrt.dll"})) << headers.substr(0, 400);
}

TEST_P(WindowsExecutable, ReservesTwoMebibytesOfStackAndIsLargeAddressAware) {
  const std::string headers = headers_of(GetParam().path);
  // 0x200000 bytes is two mebibytes.
  EXPECT_NE(headers.find("SizeOfStackReserve\t0000000000200000"), std::string::npos);
  EXPECT_NE(headers.find("large address aware"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Deliverables, WindowsExecutable, testing::ValuesIn(windows_programs()),
                         [](const testing::TestParamInfo<ProgramUnderTest>& info) {
                           std::string name = info.param.name;
                           // gtest parameter names allow only letters, digits and underscores, so
                           // hyphens become underscores.
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
