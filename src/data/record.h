#pragma once
// One row of the "AppInfo" table. Identifier, display name and version are carried, not stored.

#include <cstdint>
#include <optional>
#include <string>

#include "base/value.h"

struct QXRecord {
  std::int32_t m_ID = 0;  // "_id"
  std::string m_GameID;   // "game_id"
  std::string m_Identifier;
  std::string m_DisplayName;
  std::string m_Version;
  std::string m_Url;                         // "url"
  std::string m_Path;                        // "room_url"
  std::optional<qx::Date> m_LastUpdateTime;  // "last_update"
  std::optional<qx::Date> m_CreateTime;      // "create_time"
  bool m_IsCompletion = false;               // "completion"

  std::int32_t getID() const { return m_ID; }
};
