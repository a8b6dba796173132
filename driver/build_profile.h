// What tells the three programs apart, apart from the platform layer: texts, line end, the
// clear-screen command, the answer letters and the names the error reports give.
#pragma once

#include "driver/messages.h"

struct BuildProfile {
  const char* program_name;   // the source name the error reports' locus line gives
  int answer_read_line;       // the line number that locus line gives for the answer's read
  MessageCatalogue messages;
  Text line_end;              // of standard output; the error stream always ends lines with LF
  Text clear_command;
  Text repeat_letters[4];     // compared in this order: Y, y, Н, н
};

inline constexpr BuildProfile kProfileKelvor = {
    "kelvor", 211, kMessagesUtf8, {"\n", 1}, {"clear", 5},
    {{"Y", 1}, {"y", 1}, kMessagesUtf8.letter_en_capital, kMessagesUtf8.letter_en_small},
};

inline constexpr BuildProfile kProfileWin1251 = {
    "kelvor-win1251", 212, kMessagesCp1251, {"\r\n", 2}, {"cls", 3},
    {{"Y", 1}, {"y", 1}, kMessagesCp1251.letter_en_capital, kMessagesCp1251.letter_en_small},
};

inline constexpr BuildProfile kProfileCp866 = {
    "kelvor-cp866", 212, kMessagesCp866, {"\r\n", 2}, {"cls", 3},
    {{"Y", 1}, {"y", 1}, kMessagesCp866.letter_en_capital, kMessagesCp866.letter_en_small},
};
