// The progress bar's line: its fill, count, rate and ETA, cut to the terminal.
#include "ProgressBar.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

TEST(ProgressBar, LineShowsFillCountRateAndTimeToGo) {
  const struct {
    const char* name;
    long long done, total;
    double seconds;
    const char* expected;
  } cases[] = {
      {"half, 250 a second, 2 s to go", 500, 1000, 2.0, "[############............]  50% ETA 0:02, 250/s, 500/1000 events"},
      {"nothing yet: no rate", 0, 1000, 0.0, "[........................]   0% ETA -, 0/s, 0/1000 events"},
      {"done", 1000, 1000, 4.0, "[########################] 100% ETA 0:00, 250/s, 1000/1000 events"},
      {"hours to go", 1, 10000, 1.0, "[........................]   0% ETA 2:46:39, 1/s, 1/10000 events"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dvcsgen::ProgressBar::line(c.done, c.total, "events", c.seconds, 200), c.expected) << c.name;
  // A narrow terminal cuts the line (its counts first) rather than wrapping it.
  EXPECT_EQ(dvcsgen::ProgressBar::line(500, 1000, "events", 2.0, 10), "[#########");
}

TEST(ProgressBar, NotShownOnAFileOrAPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  {
    dvcsgen::ProgressBar bar(10, "events", true, ends[1]);
    EXPECT_FALSE(bar.shown());
    for (int i = 0; i < 1000; ++i) bar.update(i);
  }
  ::close(ends[1]);
  char c;
  EXPECT_EQ(::read(ends[0], &c, 1), 0) << "wrote to a pipe";
  ::close(ends[0]);
}

}  // namespace
