// Checks that bytes are exactly one pass's report in a build's encoding and line ends.
#pragma once

#include <string>

#include "driver/build_profile.h"

// Returns "" when `pass` is the twelve lines of one pass (the prompt last, with no line end),
// each time a right-aligned field of 8 and the total one of 9; else what differs and where.
std::string pass_mismatch(const std::string& pass, const BuildProfile& profile);

// The byte count of one pass: 544 in the UTF-8 build, 372 in the code-page builds.
std::size_t pass_length(const BuildProfile& profile);
