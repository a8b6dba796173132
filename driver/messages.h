// The message catalogue: every text once, in UTF-8, with the code-page 1251 and 866 forms
// derived at compile time, so no byte depends on the compiler's execution character set.
#pragma once

#include <cstddef>

// A constant byte string and its length; no terminator is written or needed.
struct Text {
  const char* bytes;
  std::size_t length;
};

enum class Encoding { utf8, cp1251, cp866 };

namespace messages_detail {

// The one Cyrillic letter outside А..я that the code pages place apart is Ё/ё; the texts use
// neither, and any other character outside ASCII and А..я stops the compilation.
constexpr unsigned char encode_code_point(char32_t c, Encoding e) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c < 0x410 || c > 0x44F) throw "character without a mapping in the message code pages";
  if (e == Encoding::cp1251) return static_cast<unsigned char>(0xC0 + (c - 0x410));
  // Code page 866: А..п at 0x80..0xAF, р..я at 0xE0..0xEF.
  if (c <= 0x43F) return static_cast<unsigned char>(0x80 + (c - 0x410));
  return static_cast<unsigned char>(0xE0 + (c - 0x440));
}

// A text in one encoding, computed from its UTF-8 form; N bounds the bytes of every encoding.
template <std::size_t N>
struct EncodedText {
  char bytes[N] = {};
  std::size_t length = 0;

  constexpr EncodedText(const char8_t (&utf8)[N], Encoding e) {
    for (std::size_t i = 0; i + 1 < N;) {
      const unsigned char lead = static_cast<unsigned char>(utf8[i]);
      if (e == Encoding::utf8 || lead < 0x80) {
        bytes[length++] = static_cast<char>(lead);
        ++i;
        continue;
      }
      if ((lead & 0xE0) != 0xC0) throw "only one- and two-byte UTF-8 sequences are expected";
      const char32_t c = (char32_t(lead & 0x1F) << 6) | char32_t(utf8[i + 1] & 0x3F);
      bytes[length++] = static_cast<char>(encode_code_point(c, e));
      i += 2;
    }
  }
  constexpr Text text() const { return Text{bytes, length}; }
};

#define KELVOR_MESSAGE_TEXTS(X)                                                   \
  X(notice, u8"Подождите, идет тестирование, будет выведено time1...time5")       \
  X(label1, u8" time 1 = ")                                                       \
  X(label2, u8" time 2 = ")                                                       \
  X(label3, u8" time 3 = ")                                                       \
  X(label4, u8" time 4 = ")                                                       \
  X(label5, u8" time 5 = ")                                                       \
  X(description1, u8" секунд (тригонометрические функции)")                       \
  X(description2, u8" секунд (решение СЛАУ)")                                     \
  X(description3, u8" секунд (работа с памятью)")                                 \
  X(description4, u8" секунд (перемножение матриц)")                              \
  X(description5, u8" секунд (сортировка 30 млн. чисел)")                         \
  X(total_label, u8" Общее время = ")                                             \
  X(total_unit, u8" секунд")                                                      \
  X(prompt, u8" Повторить тест? (Y/N) ")                                          \
  X(letter_en_capital, u8"Н")                                                     \
  X(letter_en_small, u8"н")

template <Encoding E>
struct EncodedMessages {
#define KELVOR_DEFINE_TEXT(name, utf8) \
  static constexpr EncodedText<sizeof(utf8)> name{utf8, E};
  KELVOR_MESSAGE_TEXTS(KELVOR_DEFINE_TEXT)
#undef KELVOR_DEFINE_TEXT
};

}  // namespace messages_detail

// Every text of the report in one encoding.
struct MessageCatalogue {
  Text notice;
  Text test_label[5];
  Text test_description[5];
  Text total_label;
  Text total_unit;
  Text prompt;
  Text letter_en_capital;  // Cyrillic Н, one of the repeat letters
  Text letter_en_small;    // Cyrillic н
};

template <Encoding E>
constexpr MessageCatalogue make_message_catalogue() {
  using M = messages_detail::EncodedMessages<E>;
  return MessageCatalogue{
      M::notice.text(),
      {M::label1.text(), M::label2.text(), M::label3.text(), M::label4.text(), M::label5.text()},
      {M::description1.text(), M::description2.text(), M::description3.text(),
       M::description4.text(), M::description5.text()},
      M::total_label.text(),
      M::total_unit.text(),
      M::prompt.text(),
      M::letter_en_capital.text(),
      M::letter_en_small.text(),
  };
}

inline constexpr MessageCatalogue kMessagesUtf8 = make_message_catalogue<Encoding::utf8>();
inline constexpr MessageCatalogue kMessagesCp1251 = make_message_catalogue<Encoding::cp1251>();
inline constexpr MessageCatalogue kMessagesCp866 = make_message_catalogue<Encoding::cp866>();

namespace messages_detail {

// The byte lengths each encoding must give, text by text: a misread source file or a wrong
// mapping stops the build here.
struct ExpectedLengths {
  std::size_t notice, label, description[5], total_label, total_unit, prompt, letter;
};

constexpr bool has_lengths(const MessageCatalogue& m, const ExpectedLengths& x) {
  for (int k = 0; k < 5; ++k) {
    if (m.test_label[k].length != x.label || m.test_description[k].length != x.description[k])
      return false;
  }
  return m.notice.length == x.notice && m.total_label.length == x.total_label &&
         m.total_unit.length == x.total_unit && m.prompt.length == x.prompt &&
         m.letter_en_capital.length == x.letter && m.letter_en_small.length == x.letter;
}

static_assert(has_lengths(kMessagesUtf8, {96, 10, {67, 39, 46, 53, 58}, 25, 13, 36, 2}));
static_assert(has_lengths(kMessagesCp1251, {58, 10, {36, 22, 26, 29, 34}, 15, 7, 23, 1}));
static_assert(has_lengths(kMessagesCp866, {58, 10, {36, 22, 26, 29, 34}, 15, 7, 23, 1}));

}  // namespace messages_detail
