// The lanes behind fill_random: eight xoshiro256+ generators that together make one stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "driver/kernels/cpu_features.h"

// Element t of the stream is the value of lane (t mod kRandomLanes) at its step t / kRandomLanes;
// every variant below produces exactly that sequence, whatever instruction set it runs on.
inline constexpr int kRandomLanes = 8;

// word[w][lane] is state word w of one lane: a row per word, so that a vector load takes one
// word of all lanes.
struct RandomLanes {
  alignas(64) std::uint64_t word[4][kRandomLanes];
};

// Writes `steps` × kRandomLanes values to out, step after step and within a step lane 0 first,
// each (s0 + s3) >> 11 of its lane times 2^-53, and advances every lane by `steps` steps.
using RandomLanesKernel = void (*)(RandomLanes& lanes, double* out, std::size_t steps);

void random_lanes_portable(RandomLanes& lanes, double* out, std::size_t steps);
void random_lanes_avx2(RandomLanes& lanes, double* out, std::size_t steps);
void random_lanes_avx512(RandomLanes& lanes, double* out, std::size_t steps);

struct RandomLanesVariant {
  const char* name;
  IsaLevel needs;
  RandomLanesKernel kernel;
};

// Fastest first; fill_random takes the first one the processor can run.
std::span<const RandomLanesVariant> random_lanes_variants();

// Seams for tests and benchmarks. The program itself never calls them.
// Makes fill_random use the variant of that name; false (and no change) when there is none or
// the processor cannot run it. nullptr goes back to the variant chosen by the processor.
bool random_fill_use_variant(const char* name);
// Puts the stream in the state that the first fill derives from these 8 bytes of entropy.
void random_stream_seed(std::uint64_t entropy);
// Sets every lane's state directly; values already drawn but not yet handed out are dropped.
void random_stream_set_state(const RandomLanes& lanes);
// Back to the state at process start: the next fill takes entropy again.
void random_stream_forget_seed();
// How many times fill_random has asked gather_seed_entropy for a seed.
long long random_stream_entropy_requests();
