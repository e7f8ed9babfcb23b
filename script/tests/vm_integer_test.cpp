// Integer-only expressions (constants, plain integer locals, arithmetic, comparisons and a
// final increment or assignment), which the VM runs in native integers: results,
// wrap-around, the local changed, and the general path for locals that hold other types.
#include <gtest/gtest.h>

#include "script/tests/vm_fixture.h"

namespace script {
namespace {

using testing::Case;
using testing::VmFixture;

using VmIntegers = VmFixture;

// Each branch of IIF runs as code of its own, after the condition has stored an integer in
// the local.
TEST_F(VmIntegers, ExpressionsOfPlainIntegerLocals) {
  const Case cases[] = {
      {"IIF(i = 2147483647, i++, 0)", "2147483647"},
      {"IIF(i = 2147483647, ++i, 0)", "-2147483648"},
      {"IIF(IIF(i = -2147483648, i--, 0), i, 0)", "2147483647"},
      {"IIF(IIF(i = 7, --i, 0), i * 3 - 1, 0)", "17"},
      {"IIF(IIF(i = 7, i++, 0), i, 0)", "8"},
      {"IIF(i = 65536, i * i, 1)", "0"},
      {"IIF(i = -2147483648, i - 1, 0)", "2147483647"},
      {"IIF(i = 3, (i < 4) + (i <= 3) * 2 + (i > 2) * 4 + (i >= 4) * 8, 0)", "7"},
      {"IIF(i = 3, (i == 3) + (i != 3) * 2 + (4 == i) * 4, 0)", "1"},
      {"IIF(SECOND(j = 5, i = 3), j - i * j, 0)", "-10"},
      {"IIF(i = 3, 12, 0)", "12"},
      {"IIF(IIF(i = 7, j = i, 0), j, 0)", "7"},
      {"IIF(i = 3, j = i * 2 + 1, 0)", "7"},
      {"IIF(IIF(i = 7, i += 5, 0), i, 0)", "12"},
      {"IIF(IIF(i = 7, i %= 4, 0), i, 0)", "3"},
      {"IIF(IIF(i = 2147483647, i *= 2, 0), i, 0)", "-2"},
      {"IIF(IIF(s = \"a\", s = 5, 0), s, 0)", "5"},
      {"IIF(i = -7, i % 2, 0)", "-1"},
      {"IIF(i = -2147483648, i % -1, 1)", "0"},
      {"IIF(i = 7, i % 0, 0)", "E35"},
      {"IIF(i = 7, i %= 0, 0)", "E35"},
      // Other types in the locals take the general path, with its results and errors.
      {"IIF(IIF(s = \"a\", s += \"b\", 0), s, 0)", "\"ab\""},
      {"IIF(s = \"a\", s + 1, 0)", "\"a1\""},
      {"IIF(i = 2.5, i + 1, 0)", "D3.5"},
      {"IIF(IIF(i = 2.5, i++, 0), i, 0)", "D3.5"},
      {"IIF(i = \"a\", i + \"b\", 0)", "\"ab\""},
      {"IIF(i = \"a\", i++, 0)", "E33"},
      {"IIF(i = 7, i / 2, 0)", "D3.5"},
      {"IIF(i = 7, i, 0)", "7"},
  };
  check(cases);
}

}  // namespace
}  // namespace script
