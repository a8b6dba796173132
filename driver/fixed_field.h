// Fixed-point number fields of the report: right-aligned, three decimals, correctly rounded.
#pragma once

// Writes exactly `width` characters (1 to 32) for `value` into `out`: the exact binary value
// rounded to a multiple of 0.001 with ties to even, a minus sign whenever the sign bit is set
// (so -0.000 too), "." as the point whatever the locale, blanks on the left; asterisks when the
// value does not fit; Infinity, -Inf/-Infinity or NaN right-aligned for values that are not
// finite. No terminator is written.
void format_fixed_field(double value, int width, char* out);
