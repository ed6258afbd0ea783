#pragma once
// A sample made by the real generator for the tests of its modes: dvcsgen run
// in a scratch directory, its events, run and record read back.

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EventReader.h"
#include "RunInfo.h"
#include "TestSupport.h"

namespace fixture {

struct GeneratedSample {
  std::vector<dvcsio::EventRecord> events;
  dvcsio::RunInfo run;
  nlohmann::json record;
};

// Runs `dvcsgen` with `arguments` in `dir` into `name` (its output in
// name.log), and reads the sample; throws with the log unless the run succeeds.
inline GeneratedSample generateSample(const std::string& dvcsgen, const std::filesystem::path& dir,
                                      const std::string& name, const std::string& arguments) {
  const std::string command = "cd " + testsupport::shellQuote(dir.string()) + " && " +
                              testsupport::shellQuote(dvcsgen) + " -o " + name + " " + arguments + " > " + name +
                              ".log 2>&1";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(command + " failed: " + testsupport::readFile(dir / (name + ".log")));
  GeneratedSample s;
  const auto path = (dir / name).string();
  s.record = nlohmann::json::parse(testsupport::readFile(path + ".json"));
  s.run = dvcsio::readRunRecord(path + ".json");
  s.events = dvcsio::parseEvents(testsupport::readFile(path), path, dvcsio::eventBounds(s.run.settings));
  return s;
}

}  // namespace fixture
