/*
 * Builds and checks the JSON objects of the face-owner protocol. commandMessage and parseCommand
 * carry the same fields for one protocol version, and the small helpers build the owner's replies.
 */
#include "hosts/owner/protocol.h"

namespace qx::owner {

Value commandMessage(const CommandRequest& request) {
  Array args;
  for (const auto& arg : request.args) args.push_back(arg);
  return Map{{"type", "command"},
             {"protocol", kProtocolVersion},
             {"args", std::move(args)},
             {"cwd", request.cwd},
             {"tty", request.terminal}};
}

std::optional<CommandRequest> parseCommand(const Value& message) {
  if (typeOf(message) != "command" || message["protocol"].asInt() != kProtocolVersion)
    return std::nullopt;
  CommandRequest request;
  for (const Value& arg : message["args"].array()) {
    // A single non-string argument rejects the whole command rather than being skipped.
    if (!arg.isString()) return std::nullopt;
    request.args.push_back(arg.asString());
  }
  // An empty args list is rejected, since the first element must name the command.
  if (request.args.empty()) return std::nullopt;
  request.cwd = message["cwd"].asString();
  request.terminal = message["tty"].asBool();
  return request;
}

Value typed(const char* type) { return Map{{"type", type}}; }

Value outputMessage(bool toError, const std::string& text) {
  return Map{{"type", toError ? "err" : "out"}, {"text", text}};
}

Value exitMessage(int code) { return Map{{"type", "exit"}, {"code", code}}; }

std::string typeOf(const Value& message) { return message["type"].asString(); }

}  // namespace qx::owner
