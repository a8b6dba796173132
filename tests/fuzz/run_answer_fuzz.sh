#!/usr/bin/env bash
# Builds the answer reader's fuzz target with clang's libFuzzer and runs it for a fixed time
# from a fixed seed and corpus. Usage: run_answer_fuzz.sh <clang++> <source root> <work dir>
set -euo pipefail
clangxx=$1
root=$2
work=$3
seconds=${KELVOR_FUZZ_SECONDS:-15}

if ! command -v "$clangxx" >/dev/null; then
  echo "run_answer_fuzz.sh: $clangxx not found (the clang and libclang-rt-14-dev packages)" >&2
  exit 1
fi

mkdir -p "$work"
"$clangxx" -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I "$root" "$root/tests/fuzz/answer_fuzz.cpp" "$root/driver/answer.cpp" -o "$work/answer_fuzz"

# A fresh corpus each run, so every run starts from the same seeds. The first byte of a seed
# picks the chunk sizes; the rest is the input.
corpus="$work/answer_corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
i=0
while IFS= read -r seed; do
  printf "\x07$seed" >"$corpus/seed$i"
  i=$((i + 1))
done <<'SEEDS'
y\n
  Y \nn\n
'y\n'\n
"it''s"x\n
3*'y'\n
0*y\n
200000001*y\n
\n\n,\n/y\n
\n;y\n
y,\n,\n
y/
3*
\xd0\x9d\xd0\xbd\r\n
yes y/n;\n\n
SEEDS

"$work/answer_fuzz" -seed=1 -max_total_time="$seconds" -timeout=5 -rss_limit_mb=1024 \
  -max_len=4096 -artifact_prefix="$work/" -print_final_stats=1 "$corpus"
