// kestrix-pack-config: writes the bundle's packaged configuration file from plain key=value text.
//
//   kestrix-pack-config SOURCE OUTPUT [key=value ...]
//
// SOURCE has one key=value per line; blank lines and lines starting with "#" are ignored.
// Arguments after OUTPUT replace (or add) keys, so a packager can set the channel without
// editing the source. OUTPUT is replaced atomically.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "net/pack_params_file.h"

namespace fs = std::filesystem;

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

bool fail(const std::string& message) {
  std::fprintf(stderr, "kestrix-pack-config: %s\n", message.c_str());
  return false;
}

// Exactly one "=": the client skips any other line, so the tool refuses it.
bool addEntry(std::string_view line, Entries& entries, const std::string& where) {
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos || line.find('=', equals + 1) != std::string_view::npos) {
    return fail(where + ": expected key=value with exactly one \"=\": " + std::string(line));
  }
  std::string key(line.substr(0, equals)), value(line.substr(equals + 1));
  for (auto& entry : entries) {
    if (entry.first == key) {
      entry.second = value;
      return true;
    }
  }
  entries.emplace_back(key, value);
  return true;
}

bool readSource(const fs::path& source, Entries& entries) {
  std::ifstream in(source);
  if (!in) return fail("cannot read " + source.string());
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.front() == '#') continue;
    if (!addEntry(line, entries, source.string() + ":" + std::to_string(number))) return false;
  }
  return true;
}

bool writeOutput(const fs::path& output, const Entries& entries) {
  std::string text;
  for (const auto& [key, value] : entries) {
    auto line = qx::encodePackParamLine(key + "=" + value);
    if (!line) return fail("cannot encode " + key);
    text += *line + "\n";
  }
  std::error_code error;
  if (output.has_parent_path()) fs::create_directories(output.parent_path(), error);
  fs::path temporary = output;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush()) return fail("cannot write " + temporary.string());
  }
  fs::rename(temporary, output, error);
  if (error) return fail("cannot replace " + output.string() + ": " + error.message());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: kestrix-pack-config SOURCE OUTPUT [key=value ...]\n", stderr);
    return 2;
  }
  Entries entries;
  if (!readSource(argv[1], entries)) return 1;
  for (int i = 3; i < argc; ++i) {
    if (!addEntry(argv[i], entries, "argument")) return 1;
  }
  return writeOutput(argv[2], entries) ? 0 : 1;
}
