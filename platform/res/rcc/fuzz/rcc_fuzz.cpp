// Fuzz target over the resource compiler's reader, the .pxa reader and the bundle reader:
// any input must end in a result or a clean error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/res/rcc/rcc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  // Included files and images read back the same bytes, so the fuzzer reaches those readers too.
  auto reader = [&](const std::string&) -> std::optional<std::string> { return text; };
  auto result = rcc::compile(text, "fuzz.rc", reader);
  if (result) {
    std::vector<std::byte> bundle = res::writeBundle(std::move(result->items));
    auto view = res::BundleView::open(bundle);
    if (view) (void)view->dump();
  }
  (void)rcc::parsePxa(text, "fuzz.pxa");
  (void)rcc::readBmpFile(base::asBytes(data, size), "fuzz.bmp");
  (void)rcc::readIconFile(base::asBytes(data, size), "fuzz.ico");
  auto view = res::BundleView::open(base::asBytes(data, size));
  if (view) (void)view->dump();
  return 0;
}
