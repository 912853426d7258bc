#!/usr/bin/env bash
# Runs a GUI test program on a virtual display of its own. WebKit's sandbox needs namespaces that
# test containers seldom allow, so it is turned off here, for tests only.
set -euo pipefail
export WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
