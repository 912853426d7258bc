#include "core/services.h"

#include <algorithm>

#include "core/dispatch_queue.h"

namespace qx {
namespace {

// Every live Services, the current one last. Not a plain "previous" pointer: a test fixture may
// destroy an older sandbox after making a newer one.
struct Registry {
  std::mutex mutex;
  std::vector<Services*> live;
};

Registry& registry() {
  static auto* instance = new Registry;  // never destroyed: Services may outlive statics
  return *instance;
}

}  // namespace

struct Services::Entry {
  std::once_flag once;
  std::shared_ptr<void> object;
};

Services::Services() {
  std::lock_guard lock(registry().mutex);
  registry().live.push_back(this);
}

Services::~Services() {
  // Work already due (a file being written, an installation) ends while everything it uses is
  // still there; delayed work that is not yet due is dropped with its queue.
  waitForIdleQueues(std::chrono::seconds(10));
  for (;;) {
    std::shared_ptr<Entry> last;
    {
      std::lock_guard lock(mutex_);
      if (made_.empty()) break;
      last = std::move(made_.back());
      made_.pop_back();
      std::erase_if(entries_, [&last](const auto& entry) { return entry.second == last; });
    }
    // Outside the lock: a destructor may still ask for other objects.
    last->object.reset();
  }
  std::lock_guard lock(registry().mutex);
  std::erase(registry().live, this);
}

std::shared_ptr<void> Services::find(std::type_index type,
                                     const std::function<std::shared_ptr<void>()>& make) {
  std::shared_ptr<Entry> entry;
  {
    std::lock_guard lock(mutex_);
    auto& slot = entries_[type];
    if (!slot) slot = std::make_shared<Entry>();
    entry = slot;
  }
  std::call_once(entry->once, [&] {
    entry->object = make();
    std::lock_guard lock(mutex_);
    made_.push_back(entry);
  });
  return entry->object;
}

Services& services() {
  {
    std::lock_guard lock(registry().mutex);
    if (!registry().live.empty()) return *registry().live.back();
  }
  static auto* processWide = new Services();  // never destroyed: nothing owns it
  return *processWide;
}

}  // namespace qx
