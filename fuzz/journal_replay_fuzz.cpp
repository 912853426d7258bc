// libFuzzer target: replaying a journal of any entries never reads outside it and applies an entry
// whole or not at all, and the splices the writer takes from the list it leaves rebuild that list.
// The input is chunks, each a length byte and as many bytes: a chunk that reads as an array of
// splices is framed as the writer frames entries, so that it reaches the replay; any other chunk,
// and what is left after the last, goes in as it is (a torn or damaged entry).

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/journal_format.h"
#include "core/property_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace qx;
  static const std::string fileBytes = "the file's bytes";
  static const Array base{Map{{"id", 1}}, Map{{"id", 2}}, Map{{"id", 3}}};
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string journal = journal::header(fileBytes);
  while (!input.empty()) {
    const std::size_t length = static_cast<std::uint8_t>(input[0]);
    if (input.size() < 1 + length) {
      journal += input;
      break;
    }
    const std::string chunk = "bplist00" + std::string(input.substr(1, length));
    auto splices = readPropertyListBytes(chunk);
    auto entry = splices && splices->isArray() ? journal::entry(splices->array())
                                               : Result<std::string>(chunk);
    journal += entry ? *entry : chunk;
    input.remove_prefix(1 + length);
  }

  Array items = base;
  const auto replayed = journal::replay(journal, fileBytes, items);
  if (!replayed.matches) std::abort();

  auto rebuilt = journal::entry(journal::splices(base, items));
  if (!rebuilt) std::abort();
  Array again = base;
  if (!journal::replay(journal::header(fileBytes) + *rebuilt, fileBytes, again).whole ||
      again != items)
    std::abort();
  return 0;
}
