#pragma once
// Ends this process at once, as a power cut or the kernel's OOM killer would: no handler, no
// flush, no destructor runs. Defined by the host's OS library (hosts/linux/os).

namespace qx::os {

[[noreturn]] void killThisProcess();

}  // namespace qx::os
