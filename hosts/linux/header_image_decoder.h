#pragma once
// Recognises PNG (including the byte-swapped "CgBI" variant of phone packages), JPEG and GIF files
// by their headers and reads their pixel size, without decoding pixels: nothing here draws them.

#include "platform/images.h"

namespace qx::linux_host {

class HeaderImageDecoder final : public ImageDecoder {
 public:
  std::optional<Image> load(const std::filesystem::path& path) const override;
};

}  // namespace qx::linux_host
