#pragma once
// The messages between a face and the owner of its application root (docs/owner.md). Every
// message is a JSON object with a "type".
//
// face -> owner   {"type":"command","protocol":1,"args":[...],"cwd":"/dir","tty":true}  first
//                 {"type":"pause"}             Ctrl-C in the face's terminal
// owner -> face   {"type":"started"}           the owner took the command and runs it
//                 {"type":"out","text":"..."}  standard output of the command
//                 {"type":"err","text":"..."}  standard error of the command
//                 {"type":"exit","code":N}     the command ended; the last message

#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

namespace qx::owner {

inline constexpr int kProtocolVersion = 1;

struct CommandRequest {
  std::vector<std::string> args;  // the command's name and its arguments
  std::string cwd;                // the face's working directory, for relative paths
  bool terminal = false;          // the face's standard output is a terminal
};

Value commandMessage(const CommandRequest& request);
// Nullopt when the message is no command of this protocol version.
std::optional<CommandRequest> parseCommand(const Value& message);

Value typed(const char* type);  // "pause", "started"
Value outputMessage(bool toError, const std::string& text);
Value exitMessage(int code);

std::string typeOf(const Value& message);

}  // namespace qx::owner
