#!/usr/bin/env bash
# Installs what is missing (apt-get, through sudo unless run as root), builds the three programs,
# the test-only programs and every test, then runs all tests: unit tests natively, under
# AddressSanitizer and UBSan, and under Wine; end-to-end tests of all programs; the full-size runs
# one at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc)

packages=(
  g++ cmake ninja-build libgtest-dev googletest
  g++-mingw-w64-x86-64-win32 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 clang libclang-rt-14-dev libopenblas-dev util-linux
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  # apt-get as root, through sudo for anyone else.
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "missing packages: ${missing[*]} (run this script as root to install them)" >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "== installing ${missing[*]}"
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

configure() {  # configure <dir> <cmake options...>
  local dir=$1
  shift
  cmake -S "$root" -B "$root/build/$dir" -G Ninja "$@" >/dev/null
}

echo "== building the Windows programs"
configure windows --toolchain cmake/mingw-w64-x86_64.cmake -DKELVOR_TESTS=OFF
ninja -C build/windows -j"$jobs"

echo "== building the Windows unit tests"
configure windows-tests --toolchain cmake/mingw-w64-x86_64.cmake -DKELVOR_MINGW_THREADS=posix \
  -DKELVOR_ONLY_UNIT_TESTS=ON
ninja -C build/windows-tests -j"$jobs"

echo "== building the Linux program, tests and benchmarks"
configure linux -DKELVOR_WINDOWS_BIN_DIR="$root/build/windows/bin"
ninja -C build/linux -j"$jobs"

echo "== building the unit tests with AddressSanitizer and UBSan"
configure asan -DKELVOR_SANITIZE=address,undefined -DKELVOR_ONLY_UNIT_TESTS=ON -DKELVOR_BENCH=OFF
ninja -C build/asan -j"$jobs"

# One Wine prefix for the whole run. Its services are started before any test and kept running,
# each with its streams on /dev/null, so they never hold a test's output pipe open.
export WINEPREFIX="$root/build/wine-prefix" WINEDEBUG=-all
echo "== preparing the Wine prefix"
wineboot -i </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1 || true
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT

status=0
run_ctest() {  # run_ctest <dir> <ctest options...>
  local dir=$1
  shift
  echo "== tests in build/$dir"
  (cd "build/$dir" && ctest --output-on-failure --no-tests=error "$@") || status=1
}
run_ctest asan -j"$jobs"
run_ctest windows-tests -j"$jobs"
run_ctest linux -j"$jobs" -LE fullsize
# The full-size runs take minutes and gigabytes each: one at a time.
if ! (cd build/linux && ctest -N -L fullsize | grep -q "Total Tests: 0"); then
  run_ctest linux -j1 -L fullsize
fi
exit $status
