#!/usr/bin/env bash
# Runs a GUI test program on a virtual display of its own. WebKit's sandbox needs namespaces that
# test containers seldom allow, so it is turned off here, for tests only.
set -euo pipefail
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
# Under SANITIZE=1 the toolkit's own process-lifetime allocations would read as leaks; the web
# layer's leaks are checked by its display-free tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# ctest starts several at once: each looks for a free display from its own starting number, so
# two of them rarely race for the same one.
exec xvfb-run -a -n $((100 + $$ % 4000)) -s "-screen 0 1280x1024x24" "$@"
