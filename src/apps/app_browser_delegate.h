#pragma once
// What the installed-application registry tells its observers, on the thread of the reload (a
// high-priority global queue); an observer moves to the main queue itself for interface work.

#include <string>

#include "apps/engine_base.h"
#include "base/value.h"

class QXAppBrowserDelegate : public virtual qx::EngineObserver {
 public:
  // Once for each application a reload found, after the registry holds it.
  virtual void didReloadApp(const std::string& /*identifier*/, const qx::Value& /*info*/) {}
  // After the reload finished.
  virtual void finishRloadApps() {}
};
