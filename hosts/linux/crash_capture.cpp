#include "hosts/linux/crash_capture.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <forward_list>
#include <memory>
#include <string_view>

namespace qx {
namespace {

constexpr std::string_view kBeginMarker =
    "\n**************CrashInfo Begin**************\nDeviceInfo:\n";
constexpr std::string_view kNameHeading = "\nExceptionName:\n";
constexpr std::string_view kReasonHeading = "\nReason:\n";
constexpr std::string_view kStackHeading = "\nCllStack:\n";
constexpr std::string_view kEndMarker = "**************CrashInfo End**************\n";
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGILL, SIGFPE};
constexpr int kMaxFrames = 64;

// What the handlers need, built before any crash. Never freed: a handler may still read an old
// one while a new one is installed. Kept in a list that stays reachable, so leak checks see none.
struct Prepared {
  std::string reportPath;
  std::string tempPath;
  std::string head;  // begin marker, device information, name heading
};

std::forward_list<Prepared>& everyPrepared() {
  static auto* kept = new std::forward_list<Prepared>;  // a handler may run after exit begins
  return *kept;
}

std::atomic<const Prepared*> g_prepared{nullptr};
// The first crash writes the report; a second thread crashing meanwhile only terminates.
std::atomic_flag g_writing = ATOMIC_FLAG_INIT;

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

// Async-signal-safe: writes the report to the temporary file, then renames it over the report;
// the same text goes to the developer log (standard error).
void writeReport(std::string_view name, std::string_view reason) {
  const Prepared* prepared = g_prepared.load();
  if (prepared == nullptr) return;
  void* frames[kMaxFrames];
  const int frameCount = ::backtrace(frames, kMaxFrames);
  const int fd = ::open(prepared->tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  for (const int out : {fd, STDERR_FILENO}) {
    if (out < 0) continue;
    for (std::string_view part :
         {std::string_view(prepared->head), name, kReasonHeading, reason, kStackHeading}) {
      writeAll(out, part);
    }
    ::backtrace_symbols_fd(frames, frameCount, out);  // one line per frame, each ending in "\n"
    writeAll(out, kEndMarker);
  }
  if (fd < 0) return;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  if (synced) ::rename(prepared->tempPath.c_str(), prepared->reportPath.c_str());
}

std::string_view signalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGABRT:
      return "SIGABRT";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    default:
      return "SIGNAL";
  }
}

// Async-signal-safe "<description> at 0x<address>" into the buffer.
std::string_view signalReason(int signal, const void* address, char (&buffer)[96]) {
  const char* description = signal == SIGSEGV   ? "Segmentation fault"
                            : signal == SIGABRT ? "Aborted"
                            : signal == SIGBUS  ? "Bus error"
                            : signal == SIGILL  ? "Illegal instruction"
                                                : "Floating-point exception";
  size_t length = std::strlen(description);
  std::memcpy(buffer, description, length);
  std::memcpy(buffer + length, " at 0x", 6);
  length += 6;
  auto value = reinterpret_cast<std::uintptr_t>(address);
  for (int shift = static_cast<int>(sizeof(value) * 8) - 4; shift >= 0; shift -= 4) {
    buffer[length++] = "0123456789abcdef"[(value >> shift) & 0xF];
  }
  return {buffer, length};
}

void onFatalSignal(int signal, siginfo_t* info, void*) {
  if (!g_writing.test_and_set()) {
    char buffer[96];
    writeReport(signalName(signal),
                signalReason(signal, info != nullptr ? info->si_addr : nullptr, buffer));
  }
  // The handler was reset to the default on entry; the signal is delivered again once it returns.
  ::raise(signal);
}

void installSignalHandlers() {
  static std::unique_ptr<char[]> alternateStack;
  if (!alternateStack) {
    constexpr size_t kStackSize = 64 * 1024;
    alternateStack = std::make_unique<char[]>(kStackSize);
    stack_t stack{};
    stack.ss_sp = alternateStack.get();
    stack.ss_size = kStackSize;
    ::sigaltstack(&stack, nullptr);
  }
  struct sigaction action {};
  action.sa_sigaction = onFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (const int signal : kFatalSignals) ::sigaction(signal, &action, nullptr);
}

std::string demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && readable ? readable.get() : name;
}

}  // namespace

void installCrashHandlers(const std::filesystem::path& reportPath, std::string deviceInfo) {
  // Earlier ones stay where they are: a new node moves none.
  everyPrepared().push_front(
      Prepared{reportPath.string(), reportPath.string() + ".tmp",
               std::string(kBeginMarker) + deviceInfo + std::string(kNameHeading)});
  g_prepared.store(&everyPrepared().front());
  // The first backtrace() loads the unwinder, which allocates; do it here, not in a handler.
  void* frame = nullptr;
  ::backtrace(&frame, 1);
  std::set_terminate(uncaughtExceptionHandler);
  installSignalHandlers();
}

}  // namespace qx

void uncaughtExceptionHandler() {
  std::string name = "std::terminate";
  std::string reason = "terminate called without an active exception";
  if (std::exception_ptr exception = std::current_exception()) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    name = type != nullptr ? qx::demangle(type->name()) : "unknown";
    reason.clear();
    try {
      std::rethrow_exception(exception);
    } catch (const std::exception& e) {
      reason = e.what();
    } catch (...) {
    }
  }
  if (!qx::g_writing.test_and_set()) qx::writeReport(name, reason);
  ::signal(SIGABRT, SIG_DFL);
  std::abort();
}
