/*
 * Turns the argument vector into at most one command run. Global options are parsed first, then
 * help and usage are answered without touching the home. Only a known command whose arguments hold
 * no help flag reaches runOnHome, which resolves the home's owner directory and claims it. Holding
 * the lock makes this process the owner that runs the command; otherwise the request goes to that
 * owner as a face, and the claim is retried whenever the face returns no exit code.
 */
#include "hosts/cli/cli.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>

#include "hosts/cli/client_start.h"
#include "hosts/cli/face.h"
#include "hosts/cli/home_claim.h"
#include "hosts/cli/owner.h"
#include "hosts/linux/linux_platform.h"
#include "hosts/owner/owner_directory.h"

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
    // Pads the head to column 22: "pause GAMEID" has 12 characters and gets 10 spaces, while a
    // head of 22 characters or more gets a single space.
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

struct Parsed {
  GlobalOptions options;
  size_t commandIndex = 0;
};

// The global options before the command; nullopt (with the message written) on a usage error.
std::optional<Parsed> parseGlobal(const std::vector<std::string>& args, std::ostream& err) {
  Parsed parsed;
  size_t i = 0;
  // Stops at the first argument without a leading "-", or at --help/-h, so that index becomes
  // commandIndex and run answers the help; a lone "-" enters the loop and is refused as unknown.
  for (; i < args.size() && args[i].starts_with("-") && !isHelp(args[i]); ++i) {
    const std::string& arg = args[i];
    // The name is the text before '=', or the whole argument when there is none. "--home=/x" takes
    // "/x" from itself, while "--home /x" takes the next argument and moves i past it.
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
    // Refuses "--home=" or an empty following argument, so an empty field in GlobalOptions always
    // means "use the default".
    if (target->empty()) {
      err << "kestrix: " << name << " needs a non-empty value\n";
      return std::nullopt;
    }
  }
  // May equal args.size() when only options were given; run then prints the usage to err.
  parsed.commandIndex = i;
  return parsed;
}

// The first kestrix on a home owns it and runs the command itself; any other hands the command
// to that owner. An owner that was leaving when the command arrived did not run it, so the home
// is claimed again.
ExitCode runOnHome(const GlobalOptions& options, const Command& command,
                   std::vector<std::string> args, std::ostream& out, std::ostream& err) {
  auto ownerDir = owner::ownerDirectory(linux_host::resolveHome(options.home));
  if (!ownerDir) {
    err << "kestrix: " << ownerDir.status().message() << "\n";
    return kFailure;
  }
  owner::CommandRequest request;
  request.args.push_back(command.name);
  request.args.insert(request.args.end(), args.begin(), args.end());
  std::error_code ignored;
  // The error_code overload does not throw; on failure it yields an empty path, so cwd becomes an
  // empty string.
  request.cwd = std::filesystem::current_path(ignored).string();
  request.terminal = isatty(STDOUT_FILENO) == 1;
  // Each pass either holds the lock and returns, or hands the command to a face; runAsFace giving
  // no code means the owner left without running it, so the home is claimed again.
  for (;;) {
    auto claim = claimHome(*ownerDir);
    if (!claim) {
      err << "kestrix: " << claim.status().message() << "\n";
      return kFailure;
    }
    if (claim->lock)
      return runAsOwner(std::move(*claim), options, command, std::move(args), out, err);
    if (auto code = runAsFace(*claim->face, request, out, err)) return *code;
  }
}

}  // namespace

ExitCode run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  auto parsed = parseGlobal(args, err);
  if (!parsed) return kUsage;
  size_t index = parsed->commandIndex;
  // Help before any command prints the usage to out and succeeds; no command at all prints it to
  // err and returns kUsage.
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
  // A --help anywhere among the command's arguments wins, even after other arguments, and the
  // command does not run.
  if (std::any_of(rest.begin(), rest.end(), isHelp)) {
    printCommandHelp(*command, out);
    return kSuccess;
  }
  return runOnHome(parsed->options, *command, std::move(rest), out, err);
}

}  // namespace qx::cli
