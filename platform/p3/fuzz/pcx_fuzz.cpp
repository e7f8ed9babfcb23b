// PCX pictures and DCX pages from arbitrary bytes, through the decoder and through the format sniffer.
#include "platform/p3/fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  base::ConstBytes bytes = p3fuzz::bytesOf(data, size);
  p3fuzz::check(p3::decodePcx(bytes));
  p3fuzz::check(p3::decodeDcx(bytes));
  p3fuzz::check(p3::decodeImage(bytes));
  return 0;
}
