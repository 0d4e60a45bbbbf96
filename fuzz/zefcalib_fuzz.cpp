// libFuzzer target: ZefCalib on every decoded argument block.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zefcheck::CheckZefCalib(data, size);
  return 0;
}
