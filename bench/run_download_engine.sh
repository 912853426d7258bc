#!/usr/bin/env bash
# Builds and runs the download engine benchmark: three packages of 512 MiB (or the size in MiB
# given as the first argument; 0 skips the transfers) through the engine, aria2c -j3 and three
# curl processes, interleaved, for 5 rounds (or the second argument), then the engine's
# bookkeeping costs with 100 to 10,000 records.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-2}" "$root/scripts/build.sh" bench_download_engine kestrix-portal >/dev/null
exec "${BUILD_DIR:-$root/build}/bench/bench_download_engine" "$@"
