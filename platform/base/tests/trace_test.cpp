#include "base/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.h"

using namespace base;

TEST(Trace, TopicListSelectsWhatReachesTheSink) {
  std::vector<std::string> lines;
  setTraceSink([&](std::string_view topic, std::string_view text) {
    lines.push_back(std::string(topic) + ":" + std::string(text));
  });
  setTraceTopics(" msg, DOS ,,gdi");
  EXPECT_TRUE(traceEnabled("msg"));
  EXPECT_TRUE(traceEnabled("dos"));
  EXPECT_TRUE(traceEnabled("GDI"));
  EXPECT_FALSE(traceEnabled("ms"));
  EXPECT_FALSE(traceEnabled(""));
  trace("dos", "open C:\\A.TXT -> 5");
  trace("user", "ignored");
  EXPECT_EQ(lines, (std::vector<std::string>{"dos:open C:\\A.TXT -> 5"}));
  setTraceTopics("");
  EXPECT_FALSE(traceEnabled("dos"));
  setTraceSink({});
}

TEST(ErrorOr, CarriesValueOrError) {
  ErrorOr<int> good = 5;
  ErrorOr<int> bad = makeError(3, "path not found");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 5);
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().code, 3);
  ErrorOr<void> done;
  ErrorOr<void> failed = makeError(1, "no");
  EXPECT_TRUE(done.ok());
  EXPECT_EQ(failed.error().message, "no");
}
