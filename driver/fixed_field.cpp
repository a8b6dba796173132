// Formats the report's time fields with exact integer arithmetic: no printf (msvcrt's does not
// round correctly) and no locale.
#include "driver/fixed_field.h"

#include <cstdint>
#include <cstring>

namespace {

void right_align(const char* text, int length, int width, char* out) {
  if (length > width) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }
  std::memset(out, ' ', static_cast<std::size_t>(width - length));
  std::memcpy(out + (width - length), text, static_cast<std::size_t>(length));
}

// The magnitude `significand` × 2^`exponent` in thousandths, rounded to nearest with ties to
// even; `too_large` when it exceeds what any field can show.
std::uint64_t round_to_thousandths(std::uint64_t significand, int exponent, bool& too_large) {
  too_large = false;
  // A normal value with a non-negative exponent is at least 2^52, far wider than any field.
  if (exponent >= 0) {
    too_large = true;
    return 0;
  }
  const int shift = -exponent;
  if (shift >= 127) return 0;  // below 2^-74: rounds to zero
  const unsigned __int128 scaled = static_cast<unsigned __int128>(significand) * 1000;
  const unsigned __int128 whole = scaled >> shift;
  const unsigned __int128 rest = scaled - (whole << shift);
  const unsigned __int128 half = static_cast<unsigned __int128>(1) << (shift - 1);
  std::uint64_t rounded = static_cast<std::uint64_t>(whole);
  if (rest > half || (rest == half && (rounded & 1) != 0)) ++rounded;
  return rounded;
}

}  // namespace

void format_fixed_field(double value, int width, char* out) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int biased_exponent = static_cast<int>((bits >> 52) & 0x7FF);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);

  if (biased_exponent == 0x7FF) {
    if (fraction != 0) {
      right_align("NaN", 3, width, out);
    } else if (!negative) {
      if (width >= 8) right_align("Infinity", 8, width, out);
      else right_align("Inf", 3, width, out);
    } else {
      if (width >= 9) right_align("-Infinity", 9, width, out);
      else right_align("-Inf", 4, width, out);
    }
    return;
  }

  // value = significand × 2^exponent exactly (subnormals have no hidden bit).
  std::uint64_t significand = fraction;
  int exponent = -1074;
  if (biased_exponent != 0) {
    significand |= std::uint64_t{1} << 52;
    exponent = biased_exponent - 1075;
  }
  bool too_large = false;
  const std::uint64_t thousandths = round_to_thousandths(significand, exponent, too_large);
  if (too_large) {
    std::memset(out, '*', static_cast<std::size_t>(width));
    return;
  }

  // Digits from the right: three decimals, the point, the integer part (at least "0").
  char text[32];
  int pos = sizeof text;
  std::uint64_t rest = thousandths;
  for (int i = 0; i < 3; ++i) {
    text[--pos] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
  text[--pos] = '.';
  do {
    text[--pos] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (negative) text[--pos] = '-';
  right_align(text + pos, static_cast<int>(sizeof text) - pos, width, out);
}
