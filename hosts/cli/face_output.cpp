#include "hosts/cli/face_output.h"

#include "hosts/owner/protocol.h"

namespace qx::cli {

FaceOutput::int_type FaceOutput::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char ch = traits_type::to_char_type(c);
  xsputn(&ch, 1);
  return c;
}

std::streamsize FaceOutput::xsputn(const char* text, std::streamsize count) {
  std::lock_guard lock(mutex_);
  pending_.append(text, static_cast<size_t>(count));
  sendLocked(false);
  return count;
}

int FaceOutput::sync() {
  std::lock_guard lock(mutex_);
  sendLocked(true);
  return 0;
}

// A face that went away loses the text; the command runs on and its exit says the rest.
void FaceOutput::sendLocked(bool all) {
  const size_t end = all ? pending_.size() : pending_.rfind('\n') + 1;
  if (end == 0 || end > pending_.size()) return;
  channel_.send(owner::outputMessage(toError_, pending_.substr(0, end)));
  pending_.erase(0, end);
}

}  // namespace qx::cli
