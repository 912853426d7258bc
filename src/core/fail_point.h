#pragma once
// Named points at the hand-offs between engines where a test can make the process die at once,
// the way a power cut or a SIGKILL would: KESTRIX_FAIL_POINT=NAME kills the process with SIGKILL
// when it reaches failPoint("NAME"). Unset, every point costs one comparison. Any thread.

#include <string_view>

namespace qx {

void failPoint(std::string_view name);

}  // namespace qx
