// libFuzzer entry of one target; KETRILO_FUZZ_BODY names its body.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bodies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    fuzz::KETRILO_FUZZ_BODY({data, size});
  } catch (const fuzz::BrokenPromise& broken) {
    std::fprintf(stderr, "BROKEN PROMISE: %s\n", broken.what());
    std::abort();
  }
  return 0;
}
