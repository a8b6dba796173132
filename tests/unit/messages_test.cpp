// The message catalogue's bytes in the three encodings and the build profiles.
#include "driver/build_profile.h"
#include "driver/messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Built from the stored length, so the comparison covers exactly the Text's bytes, including any
// zero byte inside.
std::string bytes(const Text& t) { return std::string(t.bytes, t.length); }

// The same prompt's start takes 5 bytes in UTF-8 and 3 in the single-byte encodings, because each
// of its letters after the space needs two bytes in UTF-8.
TEST(Messages, PromptStartsWithTheStandardBytesOfEachEncoding) {
  EXPECT_EQ(bytes(kMessagesUtf8.prompt).substr(0, 5), "\x20\xD0\x9F\xD0\xBE");
  EXPECT_EQ(bytes(kMessagesCp1251.prompt).substr(0, 3), "\x20\xCF\xEE");
  EXPECT_EQ(bytes(kMessagesCp866.prompt).substr(0, 3), "\x20\x8F\xAE");
}

TEST(Messages, AsciiPartsAreIdenticalInEveryEncoding) {
  for (const MessageCatalogue* m : {&kMessagesUtf8, &kMessagesCp1251, &kMessagesCp866}) {
    EXPECT_EQ(bytes(m->test_label[0]), " time 1 = ");
    EXPECT_EQ(bytes(m->test_label[4]), " time 5 = ");
    // substr throws std::out_of_range if the text were shorter than the suffix, which would end
    // the test with an error instead of a mismatch.
    EXPECT_EQ(bytes(m->prompt).substr(bytes(m->prompt).size() - 7), " (Y/N) ");
    EXPECT_EQ(bytes(m->notice).substr(bytes(m->notice).size() - 13), "time1...time5");
  }
}

// The same description is checked in both single-byte code pages, so letters from every part of
// each table are exercised.
TEST(Messages, CyrillicLettersMapAcrossTheWholeAlphabet) {
  // "СЛАУ" covers capitals from both halves of code page 866; "тригонометрические" and
  // "сортировка" small letters from both halves.
  EXPECT_EQ(bytes(kMessagesCp1251.test_description[1]),
            " \xF1\xE5\xEA\xF3\xED\xE4 (\xF0\xE5\xF8\xE5\xED\xE8\xE5 \xD1\xCB\xC0\xD3)");
  EXPECT_EQ(bytes(kMessagesCp866.test_description[1]),
            " \xE1\xA5\xAA\xE3\xAD\xA4 (\xE0\xA5\xE8\xA5\xAD\xA8\xA5 \x91\x8B\x80\x93)");
  EXPECT_EQ(bytes(kMessagesUtf8.total_unit), " \xD1\x81\xD0\xB5\xD0\xBA\xD1\x83\xD0\xBD\xD0\xB4");
}

TEST(BuildProfiles, DifferOnlyWhereTheBuildsDo) {
  EXPECT_EQ(bytes(kProfileKelvor.line_end), "\n");
  EXPECT_EQ(bytes(kProfileWin1251.line_end), "\r\n");
  EXPECT_EQ(bytes(kProfileCp866.line_end), "\r\n");
  EXPECT_EQ(bytes(kProfileKelvor.clear_command), "clear");
  EXPECT_EQ(bytes(kProfileCp866.clear_command), "cls");
  // The two profiles differ here, so the value cannot be shared between builds.
  EXPECT_EQ(kProfileKelvor.answer_read_line, 211);
  EXPECT_EQ(kProfileWin1251.answer_read_line, 212);
  // Entries 0 and 1 are the same ASCII letters in every profile; 2 and 3 take two bytes in the
  // UTF-8 profile and one in each code-page profile.
  EXPECT_EQ(bytes(kProfileKelvor.repeat_letters[2]), "\xD0\x9D");
  EXPECT_EQ(bytes(kProfileKelvor.repeat_letters[3]), "\xD0\xBD");
  EXPECT_EQ(bytes(kProfileWin1251.repeat_letters[2]), "\xCD");
  EXPECT_EQ(bytes(kProfileWin1251.repeat_letters[3]), "\xED");
  EXPECT_EQ(bytes(kProfileCp866.repeat_letters[2]), "\x8D");
  EXPECT_EQ(bytes(kProfileCp866.repeat_letters[3]), "\xAD");
  EXPECT_EQ(bytes(kProfileCp866.repeat_letters[0]), "Y");
  EXPECT_EQ(bytes(kProfileCp866.repeat_letters[1]), "y");
}

}  // namespace
