#!/usr/bin/env bash
# Builds and runs the download benchmark: 1 GiB (or the size in MiB given as the first argument)
# from a loopback server through the transfer facility and through curl.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" bench_http_download >/dev/null
exec "${BUILD_DIR:-$root/build}/bench/bench_http_download" "$@"
