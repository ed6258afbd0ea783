/*
 * Checks how the number of trials is taken from a generator log: the count comes from the last
 * line, which must be a complete summary such as " N: 24701", and anything else raises InputError
 * with a message that names the log.
 */
#include "TrialCount.h"

#include <gtest/gtest.h>

#include <string>

#include "Errors.h"
#include "TestSupport.h"

namespace {

using dvcsio::InputError;
using dvcsio::parseTrialCount;

TEST(TrialCount, ReadsTheSummaryLine) {
  // The progress lines carry smaller counts, 12345 and 24690, so picking up any N but the last
  // would fail here.
  EXPECT_EQ(parseTrialCount(" i: 1000 N: 12345\n i: 2000 N: 24690\n N: 24701\n", "log"), 24701);
  EXPECT_EQ(parseTrialCount(" N: 3000000000\n", "log"), 3000000000LL) << "beyond 32 bits";
  EXPECT_EQ(parseTrialCount(" i: 1000 N: 12345\r\n N: 24701\r\n", "log"), 24701) << "CR LF line ends";

  const testsupport::ScratchDir dir("trialcount");
  testsupport::writeFile(dir / "dvcsgen.log", " i: 1 N: 5\n N: 17\n");
  EXPECT_EQ(dvcsio::readTrialCount((dir / "dvcsgen.log").string()), 17);
}

TEST(TrialCount, RejectsLogsWithoutASummary) {
  const struct {
    const char* name;
    std::string text;
    // Expected as a part of the error text; the number after "run.log:" is the line at fault, 2
    // for the unfinished run.
    std::string message;
  } cases[] = {
      {"empty", "", "run.log: is empty"},
      {"unfinished run", " i: 1000 N: 12345\n i: 2000 N: 24690\n",
       "run.log:2: last line is a progress line"},
      {"truncated", " i: 1000 N: 12345\n N: 246", "run.log: last line has no newline"},
      {"other text", "Segmentation fault\n", "run.log:1: last line is not the generator's summary"},
      {"not a number", " N: 12x\n", "run.log:1: trial count '12x' is not a positive integer"},
      {"zero", " N: 0\n", "run.log:1: trial count '0' is not a positive integer"},
      {"negative", " N: -5\n", "run.log:1: trial count '-5' is not a positive integer"},
  };
  for (const auto& c : cases) {
    try {
      parseTrialCount(c.text, "run.log");
      // Reached only if nothing was thrown; it records the failure and lets the remaining cases
      // run.
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const InputError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": message was: " << e.what();
    }
  }
  EXPECT_THROW(dvcsio::readTrialCount("/nonexistent/dvcsgen.log"), InputError);
}

}  // namespace
