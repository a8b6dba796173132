// The profile of the program being built, chosen by the build system for each executable.
#pragma once

#include "driver/build_profile.h"

#ifndef KELVOR_PROFILE
#error "KELVOR_PROFILE names the program's profile: kProfileKelvor, kProfileWin1251 or kProfileCp866"
#endif

inline constexpr const BuildProfile& kBuild = KELVOR_PROFILE;
