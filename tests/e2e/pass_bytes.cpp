// The expected shape of one pass: fixed texts and fixed-width number fields, piece by piece.
#include "tests/e2e/pass_bytes.h"

#include <cctype>

namespace {

// A field passes in one of three shapes: all asterisks; blanks followed by exactly one of the
// special words; or blanks, an optional minus, at least one digit, a point and three decimals. A
// run of blanks alone fails. In "-Infinity" the blanks end at the minus, so only the last special
// word matches it, not "Infinity".
bool is_field(const std::string& text) {
  if (text.find_first_not_of('*') == std::string::npos) return true;
  for (const char* special : {"Infinity", "-Inf", "NaN", "-Infinity"}) {
    const std::string s(special);
    if (text.size() >= s.size() && text.compare(text.size() - s.size(), s.size(), s) == 0 &&
        text.find_first_not_of(' ') == text.size() - s.size())
      return true;
  }
  // Blanks, an optional minus, digits, a point and exactly three decimals.
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  if (text[i] == '-') ++i;
  const std::size_t digits_start = i;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
  // The point must sit exactly four bytes from the end. For example, in the 8-byte field "
  // 12.345" the digits end at i = 4, and 4 + 4 == 8.
  if (i == digits_start || i + 4 != text.size() || text[i] != '.') return false;
  for (std::size_t k = i + 1; k < text.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return false;
  }
  return true;
}

}  // namespace

// The lambdas share one cursor, `at`. The first failed step records where it failed, and every
// later step then does nothing, so only the earliest difference is reported.
std::string pass_mismatch(const std::string& pass, const BuildProfile& profile) {
  const MessageCatalogue& m = profile.messages;
  const std::string end(profile.line_end.bytes, profile.line_end.length);
  std::size_t at = 0;
  std::string problem;
  auto expect = [&](const std::string& text, const char* what) {
    if (!problem.empty()) return;
    if (pass.compare(at, text.size(), text) != 0) {
      problem = std::string("expected ") + what + " at byte " + std::to_string(at);
      return;
    }
    at += text.size();
  };
  auto expect_field = [&](std::size_t width, const char* what) {
    if (!problem.empty()) return;
    if (at + width > pass.size() || !is_field(pass.substr(at, width))) {
      problem = std::string("expected the field of ") + what + " at byte " + std::to_string(at);
      return;
    }
    at += width;
  };
  auto text = [](const Text& t) { return std::string(t.bytes, t.length); };

  expect(end, "the first empty line");
  expect(" " + text(m.notice) + end, "the notice line");
  expect(end, "the empty line after the notice");
  // Each of the five test lines is a label, an 8-byte time field and a description, which ends the
  // line.
  for (int k = 0; k < 5; ++k) {
    expect(text(m.test_label[k]), "a test label");
    expect_field(8, "a test time");
    expect(text(m.test_description[k]) + end, "a test description");
  }
  expect(end, "the empty line before the total");
  expect(text(m.total_label), "the total label");
  expect_field(9, "the total");
  expect(text(m.total_unit) + end, "the total unit");
  expect(end, "the empty line before the prompt");
  expect(text(m.prompt), "the prompt");
  // The pieces can all match while bytes are still left, so the length is checked on its own.
  if (problem.empty() && at != pass.size()) {
    problem = "extra bytes after the prompt: " + std::to_string(pass.size() - at);
  }
  return problem;
}

std::size_t pass_length(const BuildProfile& profile) {
  // The two byte counts are fixed per build kind, and the line end's length alone tells them
  // apart.
  return profile.line_end.length == 1 ? 544 : 372;
}
