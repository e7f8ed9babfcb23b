// Integer-only expressions (constants, plain integer locals, arithmetic, comparisons and a
// final increment or assignment), which the VM runs in native integers: results,
// wrap-around, the local changed, and the general path for locals that hold other types.
#include <gtest/gtest.h>

#include "script/tests/expr_corpus.h"
#include "script/tests/vm_fixture.h"

namespace script {
namespace {

using testing::Case;
using testing::VmFixture;

using VmIntegers = VmFixture;

// Each branch of IIF runs as code of its own, after the condition has stored an integer in
// the local.
TEST_F(VmIntegers, ExpressionsOfPlainIntegerLocals) {
  const auto& cases = script::testing::kIntegerLocalCases;
  check(cases);
}

}  // namespace
}  // namespace script
