#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test (one process per test case).
# SANITIZE=1 builds and tests with AddressSanitizer and UndefinedBehaviorSanitizer in build-asan/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
if [ "${SANITIZE:-0}" = 1 ]; then
  export BUILD_DIR="${BUILD_DIR:-$root/build-asan}" BUILD_TYPE=Debug CMAKE_ARGS="-DKESTRIX_SANITIZE=ON"
fi
build_dir="${BUILD_DIR:-$root/build}"
# Formatting is checked like the code: every tracked C++ file as the checked-in .clang-format has it.
(cd "$root" && git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror)
"$root/scripts/build.sh"
cd "$build_dir"
ctest --output-on-failure -j"$(nproc)" --timeout 300
