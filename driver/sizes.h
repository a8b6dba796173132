// The benchmark's sizes and repetition counts. The deliverables use the real ones; the
// test-only programs (built with KELVOR_SMALL_SIZES) shrink them so a pass takes milliseconds.
#pragma once

#include <cstddef>
#include <cstdint>

#if KELVOR_SMALL_SIZES
inline constexpr std::int32_t kOrder = 40;                // order of the matrices a and b
inline constexpr std::int32_t kVectorLength = 5000;       // elements of the vector c
inline constexpr std::int32_t kTrigIterations = 2;        // test 1
inline constexpr std::int32_t kShiftIterations = 3;       // test 3
inline constexpr std::int32_t kProductIterations = 2;     // test 4
#else
inline constexpr std::int32_t kOrder = 2500;
inline constexpr std::int32_t kVectorLength = 30'000'000;
inline constexpr std::int32_t kTrigIterations = 100;
inline constexpr std::int32_t kShiftIterations = 300;
inline constexpr std::int32_t kProductIterations = 10;
#endif

inline constexpr std::size_t kMatrixElements = static_cast<std::size_t>(kOrder) * kOrder;
inline constexpr std::size_t kMatrixBlockBytes = kMatrixElements * sizeof(double);
inline constexpr std::size_t kVectorBlockBytes = static_cast<std::size_t>(kVectorLength) * sizeof(double);
