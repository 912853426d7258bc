#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ with clang (fuzzer + AddressSanitizer + UBSan) and runs
# each for a bounded number of inputs. FUZZ_RUNS sets the count (default 200000); FUZZ_DIR the
# build directory (default build-fuzz/). Seeds in fuzz/seeds/<target>/ start a target's corpus.
# Exits non-zero on the first crash, leaving its input.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${FUZZ_DIR:-$root/build-fuzz}"
runs="${FUZZ_RUNS:-200000}"
cxx="${CLANGXX:-clang++}"
mkdir -p "$out"

flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$root/src" -I"$root" $(pkg-config --cflags libplist-2.0))
plist_libs=($(pkg-config --libs libplist-2.0))
build() {  # target, sources and libraries...
  local target="$1"; shift
  "$cxx" "${flags[@]}" "$root/fuzz/$target.cpp" "$@" -o "$out/$target"
}
readers=("$root/src/base/value.cpp" "$root/src/base/value_json.cpp" "$root/src/base/utf8_text.cpp"
         "$root/src/core/property_list.cpp" "$root/src/core/plist_screen.cpp"
         "$root/src/core/atomic_file.cpp" "$root/hosts/linux/os/posix_file.cpp"
         "$root/src/core/binary_plist_reader.cpp"
         "$root/src/core/binary_plist_writer.cpp")
build m9_decode_fuzz "$root/src/net/m9.cpp"
build base64_decode_fuzz "$root/src/base/util_coding.cpp"
build value_readers_fuzz "${readers[@]}" "${plist_libs[@]}"
build plist_read_fuzz "$root/src/core/binary_plist_reader.cpp" \
  "$root/src/core/binary_plist_writer.cpp" "$root/src/base/value.cpp" "$root/src/base/utf8_text.cpp"
build journal_replay_fuzz "$root/src/core/journal_format.cpp" "${readers[@]}" "${plist_libs[@]}"
build content_range_fuzz "$root/src/net/http/content_range.cpp" "$root/src/net/http/http_types.cpp"
build bridge_messages_fuzz "$root/src/base/value.cpp" "$root/src/base/value_json.cpp" \
  "$root/src/web/page_call.cpp" "$root/src/web/script_value.cpp" "$root/src/web/page_address.cpp" \
  -lcurl
build package_checker_fuzz "${readers[@]}" "$root/hosts/linux/device/ipa_unpacker.cpp" \
  "$root/hosts/linux/device/durable_file.cpp" -lminizip -lz "${plist_libs[@]}"

# target, longest input, share of the runs (the package checker writes files, so it runs fewer)
run() {
  local target="$1" max_len="$2" target_runs="$3"
  local seeds=()
  [ -d "$root/fuzz/seeds/$target" ] && seeds=("$root/fuzz/seeds/$target")
  mkdir -p "$out/corpus/$target"
  (cd "$out" && "./$target" -runs="$target_runs" -max_len="$max_len" "corpus/$target" \
     "${seeds[@]}" >"$target.log" 2>&1) || {
    tail -40 "$out/$target.log" >&2
    echo "fuzz: $target failed (input and log in $out)" >&2
    exit 1
  }
  echo "fuzz: $target passed $target_runs runs"
}
run m9_decode_fuzz 512 "$runs"
run base64_decode_fuzz 512 "$runs"
run value_readers_fuzz 4096 "$runs"
run plist_read_fuzz 4096 "$runs"
run journal_replay_fuzz 4096 "$runs"
run content_range_fuzz 256 "$runs"
run bridge_messages_fuzz 4096 "$runs"
run package_checker_fuzz 4096 $((runs / 20))
