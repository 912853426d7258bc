#include "hosts/cli/cli.h"

#include <algorithm>
#include <optional>
#include <ostream>

#include "hosts/cli/client_cycle.h"
#include "hosts/cli/client_start.h"
#include "hosts/cli/embedded_portal.h"
#include "platform/platform.h"

namespace qx::cli {
namespace {

bool isHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

void printUsage(std::ostream& out) {
  out << "usage: kestrix [--home DIR] [--portal URL] [--device DIR] COMMAND [ARGS]\n\n"
      << "  --home DIR    application root (default: KESTRIX_HOME, else $XDG_DATA_HOME/kestrix)\n"
      << "  --portal URL  portal base address (default: KESTRIX_PORTAL, else "
         "http://127.0.0.1:18080)\n"
      << "  --device DIR  the virtual device's directory (default: KESTRIX_DEVICE, else "
         "HOME/Device)\n\n"
      << "commands:\n";
  for (const Command& command : commands()) {
    std::string head = command.name + (command.arguments.empty() ? "" : " " + command.arguments);
    out << "  " << head << std::string(head.size() < 22 ? 22 - head.size() : 1, ' ')
        << command.summary << "\n";
  }
  out << "\n'kestrix COMMAND --help' describes one command.\n";
}

void printCommandHelp(const Command& command, std::ostream& out) {
  out << "usage: kestrix [--home DIR] [--portal URL] [--device DIR] " << command.name
      << (command.arguments.empty() ? "" : " " + command.arguments) << "\n\n"
      << command.summary << "\n";
  if (!command.help.empty()) out << "\n" << command.help << "\n";
}

const Command* findCommand(const std::string& name) {
  const auto& list = commands();
  auto it =
      std::find_if(list.begin(), list.end(), [&](const Command& c) { return c.name == name; });
  return it == list.end() ? nullptr : &*it;
}

struct Parsed {
  GlobalOptions options;
  size_t commandIndex = 0;
};

// The global options before the command; nullopt (with the message written) on a usage error.
std::optional<Parsed> parseGlobal(const std::vector<std::string>& args, std::ostream& err) {
  Parsed parsed;
  size_t i = 0;
  for (; i < args.size() && args[i].starts_with("-") && !isHelp(args[i]); ++i) {
    const std::string& arg = args[i];
    std::string name = arg.substr(0, arg.find('='));
    std::string* target = name == "--home"     ? &parsed.options.home
                          : name == "--portal" ? &parsed.options.portal
                          : name == "--device" ? &parsed.options.device
                                               : nullptr;
    if (!target) {
      err << "kestrix: unknown option " << arg << "\n";
      return std::nullopt;
    }
    if (arg.find('=') != std::string::npos) {
      *target = arg.substr(arg.find('=') + 1);
    } else if (i + 1 < args.size()) {
      *target = args[++i];
    } else {
      err << "kestrix: " << arg << " needs a value\n";
      return std::nullopt;
    }
    if (target->empty()) {
      err << "kestrix: " << name << " needs a non-empty value\n";
      return std::nullopt;
    }
  }
  parsed.commandIndex = i;
  return parsed;
}

}  // namespace

ExitCode run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto parsed = parseGlobal(args, err);
  if (!parsed) return kUsage;
  size_t index = parsed->commandIndex;
  if (index < args.size() && isHelp(args[index])) {
    printUsage(out);
    return kSuccess;
  }
  if (index >= args.size()) {
    printUsage(err);
    return kUsage;
  }
  const Command* command = findCommand(args[index]);
  if (!command) {
    err << "kestrix: unknown command '" << args[index] << "' (see kestrix --help)\n";
    return kUsage;
  }
  std::vector<std::string> rest(args.begin() + static_cast<long>(index) + 1, args.end());
  if (std::any_of(rest.begin(), rest.end(), isHelp)) {
    printCommandHelp(*command, out);
    return kSuccess;
  }
  auto client = startClient(parsed->options);
  if (command->usesPortal && !ensurePortal(platform().portal.base)) return kFailure;
  if (!activateAndSettle(*client))
    err << "kestrix: the portal did not answer in time; going on without it\n";
  Context context{std::move(rest), out, err, *client->loop, client->app};
  const ExitCode code = command->run(context);
  resignAndFlush(*client);
  return code;
}

}  // namespace qx::cli
