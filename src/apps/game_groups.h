#pragma once
// The installed games as the games screen groups them: each application of the registry that is
// not the client itself and has a category record with a category id, wrapped with its category
// record and feature flags, in one QXCateData per category id (or all in one group "全部游戏",
// category id "-1").
//
// Threads: any thread; reads the classification engine through its locked accessors.

#include <memory>
#include <vector>

#include "apps/app_wrap_engine.h"
#include "apps/cate_data.h"
#include "base/value.h"

namespace qx {

inline constexpr char kAllGamesCateID[] = "-1";
inline constexpr char kAllGamesCateName[] = "全部游戏";

// `apps` are information maps of the registry (getAppsList). Groups come in category id order
// (numeric ids by value); inside a group, games in the order of `apps`.
std::vector<std::shared_ptr<QXCateData>> loadAllAppList(const std::vector<Value>& apps,
                                                        const QXAppWrapEngine& engine,
                                                        bool byCategory);

}  // namespace qx
