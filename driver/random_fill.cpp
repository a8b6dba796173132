// The process's one random stream: seeding, the portable lanes and the fill that hands values out.
#include "driver/random_fill.h"

#include <cstring>

#include "driver/platform/platform.h"
#include "driver/random_stream.h"

namespace {

constexpr double kUnit = 0x1.0p-53;

const RandomLanesVariant kVariants[] = {
    {"avx512", IsaLevel::avx512, random_lanes_avx512},
    {"avx2", IsaLevel::avx2, random_lanes_avx2},
    {"portable", IsaLevel::portable, random_lanes_portable},
};

struct Stream {
  RandomLanes lanes;
  // The values of the last step drawn; a fill that ends inside a step leaves the rest here for
  // the next fill, so the stream does not depend on how it is split into fills.
  alignas(64) double pending[kRandomLanes];
  int next_pending = kRandomLanes;
  bool seeded = false;
  RandomLanesKernel kernel = nullptr;
  long long entropy_requests = 0;
};

Stream stream;

std::uint64_t splitmix64_next(std::uint64_t& counter) {
  std::uint64_t z = (counter += 0x9e3779b97f4a7c15);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

void xoshiro_step(std::uint64_t (&s)[4]) {
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = (s[3] << 45) | (s[3] >> 19);
}

// Advances a state by 2^128 steps, so lanes started from one state a jump apart never overlap
// within anything a process can draw.
void xoshiro_jump(std::uint64_t (&s)[4]) {
  static constexpr std::uint64_t kJump[4] = {0x180ec6d33cfd0aba, 0xd5a61266f0c9392c,
                                             0xa9582618e03fc9aa, 0x39abdc4529b1661c};
  std::uint64_t sum[4] = {0, 0, 0, 0};
  for (std::uint64_t polynomial : kJump) {
    for (int bit = 0; bit < 64; ++bit) {
      if ((polynomial >> bit) & 1) {
        for (int w = 0; w < 4; ++w) sum[w] ^= s[w];
      }
      xoshiro_step(s);
    }
  }
  for (int w = 0; w < 4; ++w) s[w] = sum[w];
}

// Lane 0 gets four splitmix64 outputs of the entropy (never all zero, which xoshiro forbids);
// each further lane starts one jump after the one before.
void derive_lanes(std::uint64_t entropy, RandomLanes& lanes) {
  std::uint64_t counter = entropy;
  std::uint64_t s[4];
  for (int w = 0; w < 4; ++w) s[w] = splitmix64_next(counter);
  for (int lane = 0; lane < kRandomLanes; ++lane) {
    if (lane > 0) xoshiro_jump(s);
    for (int w = 0; w < 4; ++w) lanes.word[w][lane] = s[w];
  }
}

RandomLanesKernel fastest_kernel() {
  for (const RandomLanesVariant& v : kVariants) {
    if (cpu_supports(v.needs)) return v.kernel;
  }
  return random_lanes_portable;
}

}  // namespace

void random_lanes_portable(RandomLanes& lanes, double* out, std::size_t steps) {
  std::uint64_t s[4][kRandomLanes];
  std::memcpy(s, lanes.word, sizeof s);
  for (std::size_t step = 0; step < steps; ++step, out += kRandomLanes) {
    for (int l = 0; l < kRandomLanes; ++l) {
      // Below 2^53, so the signed conversion is exact.
      const auto k = static_cast<std::int64_t>((s[0][l] + s[3][l]) >> 11);
      out[l] = static_cast<double>(k) * kUnit;
    }
    for (int l = 0; l < kRandomLanes; ++l) {
      const std::uint64_t t = s[1][l] << 17;
      s[2][l] ^= s[0][l];
      s[3][l] ^= s[1][l];
      s[1][l] ^= s[2][l];
      s[0][l] ^= s[3][l];
      s[2][l] ^= t;
      s[3][l] = (s[3][l] << 45) | (s[3][l] >> 19);
    }
  }
  std::memcpy(lanes.word, s, sizeof s);
}

std::span<const RandomLanesVariant> random_lanes_variants() { return kVariants; }

void fill_random(double* array, std::size_t count) {
  if (!stream.seeded) {
    ++stream.entropy_requests;
    random_stream_seed(gather_seed_entropy());
  }
  if (stream.kernel == nullptr) stream.kernel = fastest_kernel();

  std::size_t done = 0;
  while (stream.next_pending < kRandomLanes && done < count) {
    array[done++] = stream.pending[stream.next_pending++];
  }
  const std::size_t steps = (count - done) / kRandomLanes;
  if (steps > 0) {
    stream.kernel(stream.lanes, array + done, steps);
    done += steps * kRandomLanes;
  }
  if (done < count) {
    stream.kernel(stream.lanes, stream.pending, 1);
    stream.next_pending = 0;
    while (done < count) array[done++] = stream.pending[stream.next_pending++];
  }
}

bool random_fill_use_variant(const char* name) {
  if (name == nullptr) {
    stream.kernel = fastest_kernel();
    return true;
  }
  for (const RandomLanesVariant& v : kVariants) {
    if (std::strcmp(v.name, name) == 0 && cpu_supports(v.needs)) {
      stream.kernel = v.kernel;
      return true;
    }
  }
  return false;
}

void random_stream_seed(std::uint64_t entropy) {
  RandomLanes lanes;
  derive_lanes(entropy, lanes);
  random_stream_set_state(lanes);
}

void random_stream_set_state(const RandomLanes& lanes) {
  stream.lanes = lanes;
  stream.next_pending = kRandomLanes;
  stream.seeded = true;
}

void random_stream_forget_seed() {
  stream.next_pending = kRandomLanes;
  stream.seeded = false;
}

long long random_stream_entropy_requests() { return stream.entropy_requests; }
