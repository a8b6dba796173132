#!/usr/bin/env bash
# Builds the Linux program and runs the benchmark in this terminal.
set -euo pipefail
cd "$(dirname "$0")/.."
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S . -B build/release "${generator[@]}" -DKELVOR_TESTS=OFF -DKELVOR_TEST_PROGRAMS=OFF \
  -DKELVOR_BENCH=OFF >/dev/null
cmake --build build/release --target kelvor -j"$(nproc)" >/dev/null
exec build/release/bin/kelvor
