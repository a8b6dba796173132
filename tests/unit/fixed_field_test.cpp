// The report's fixed-point fields: rounding of the exact value, signs, widths, overflow.
#include "driver/fixed_field.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

std::string field(double value, int width) {
  char out[32];
  format_fixed_field(value, width, out);
  return std::string(out, static_cast<std::size_t>(width));
}

struct FieldCase {
  double value;
  int width;
  const char* expected;
};

class FixedFieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(FixedFieldTest, FormatsExactly) {
  const FieldCase& c = GetParam();
  EXPECT_EQ(field(c.value, c.width), c.expected) << "value " << c.value << " width " << c.width;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedFieldTest,
    testing::Values(
        FieldCase{0.0, 8, "   0.000"}, FieldCase{0.0, 9, "    0.000"},
        FieldCase{1.234, 8, "   1.234"}, FieldCase{12.345, 9, "   12.345"},
        // Rounding of the exact binary value, ties to even.
        FieldCase{1.2345, 8, "   1.234"},   // held a little below 1.2345
        FieldCase{0.0625, 8, "   0.062"},   // exact tie, even digit kept
        FieldCase{0.1875, 8, "   0.188"},   // exact tie, rounds up to even
        FieldCase{0.0005, 8, "   0.001"},   // held a little above 0.0005
        FieldCase{2.5e-4, 8, "   0.000"}, FieldCase{0.9995, 8, "   1.000"},  // held a little above
        FieldCase{0.9994999, 8, "   0.999"},
        FieldCase{0.99951, 8, "   1.000"}, FieldCase{5e-324, 8, "   0.000"},
        // Minus sign whenever the sign bit is set.
        FieldCase{-1.5, 8, "  -1.500"}, FieldCase{-0.0, 8, "  -0.000"},
        FieldCase{-0.0004, 8, "  -0.000"}, FieldCase{-5e-324, 9, "   -0.000"},
        // Limits of each width; the rounding comes before the width test.
        FieldCase{9999.999, 8, "9999.999"}, FieldCase{10000.0, 8, "********"},
        FieldCase{9999.9996, 8, "********"}, FieldCase{9999.9994, 8, "9999.999"},
        FieldCase{-999.999, 8, "-999.999"}, FieldCase{-1000.0, 8, "********"},
        FieldCase{99999.999, 9, "99999.999"}, FieldCase{100000.0, 9, "*********"},
        FieldCase{-9999.999, 9, "-9999.999"}, FieldCase{-10000.0, 9, "*********"},
        FieldCase{1e300, 8, "********"}, FieldCase{4503599627370496.0, 9, "*********"},
        FieldCase{-1e300, 9, "*********"},
        // Values that are not finite.
        FieldCase{kInf, 8, "Infinity"}, FieldCase{kInf, 9, " Infinity"},
        FieldCase{-kInf, 8, "    -Inf"}, FieldCase{-kInf, 9, "-Infinity"},
        FieldCase{std::numeric_limits<double>::quiet_NaN(), 8, "     NaN"},
        FieldCase{-std::numeric_limits<double>::quiet_NaN(), 9, "      NaN"}));

TEST(FixedFieldLocale, IgnoresTheDecimalCommaOfTheLocale) {
  // The field never consults the locale; a comma locale (where installed) changes nothing.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  std::string saved = previous ? previous : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  std::setlocale(LC_ALL, "ru_RU.UTF-8");
  EXPECT_EQ(field(3.25, 8), "   3.250");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(FixedFieldRounding, MatchesIntegerRoundingOverAGrid) {
  // Every multiple of 1/1024 between 0 and 64 is exact in binary; compare with rounding done on
  // integers (ties to even on the exact value).
  for (int k = 0; k <= 64 * 1024; ++k) {
    const double v = k / 1024.0;
    const long long scaled_num = static_cast<long long>(k) * 1000;  // thousandths × 1024
    long long q = scaled_num / 1024;
    const long long r = scaled_num % 1024;
    if (r > 512 || (r == 512 && (q & 1))) ++q;
    const std::string decimals = std::to_string(q % 1000);
    const std::string digits =
        std::to_string(q / 1000) + "." + std::string(3 - decimals.size(), '0') + decimals;
    const std::string aligned = std::string(8 - digits.size(), ' ') + digits;
    ASSERT_EQ(field(v, 8), aligned) << "k = " << k;
  }
}

}  // namespace
