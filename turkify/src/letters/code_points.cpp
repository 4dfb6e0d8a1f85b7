#include "letters/code_points.h"

namespace turkify {

std::span<const std::uint32_t> letter_check_code_points() {
  return X_HEIGHT_LETTERS;
}

} // namespace turkify
