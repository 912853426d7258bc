#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (fuzzer + AddressSanitizer + UBSan) and runs
# each for a bounded number of inputs. FUZZ_RUNS sets the count (default 200000); FUZZ_DIR the
# build directory (default build-fuzz/). Exits non-zero on the first crash, leaving its input.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${FUZZ_DIR:-$root/build-fuzz}"
runs="${FUZZ_RUNS:-200000}"
cxx="${CLANGXX:-clang++}"
mkdir -p "$out"

flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$root/src")
build() {  # target, sources...
  local target="$1"; shift
  "$cxx" "${flags[@]}" "$root/fuzz/$target.cpp" "$@" -o "$out/$target"
}
build m9_decode_fuzz "$root/src/net/m9.cpp"
build base64_decode_fuzz "$root/src/base/util_coding.cpp"
build plist_read_fuzz "$root/src/core/binary_plist_reader.cpp" \
  "$root/src/core/binary_plist_writer.cpp" "$root/src/base/value.cpp"

for target in m9_decode_fuzz base64_decode_fuzz plist_read_fuzz; do
  mkdir -p "$out/corpus/$target"
  (cd "$out" && "./$target" -runs="$runs" -max_len=512 "corpus/$target" >"$target.log" 2>&1) || {
    tail -40 "$out/$target.log" >&2
    echo "fuzz: $target failed (input and log in $out)" >&2
    exit 1
  }
  echo "fuzz: $target passed $runs runs"
done
