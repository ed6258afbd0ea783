#pragma once
// The run record: a small JSON file beside the event file that says what a run
// was made with (version, every setting, generator and seed), what it counted
// and how it ended. Written when the run starts and again when it ends, each
// time to a temporary file that is then renamed over it, so that the record
// is always whole and a killed run leaves an honest "running".

#include "RunSettings.h"
#include "runGenerator.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace dvcsgen {

// Version of the record's layout; readers refuse others.
inline constexpr int kRunRecordFormatVersion = 2;

// The record of the event file at `eventFile`: its path with ".json" appended.
std::filesystem::path runRecordPath(const std::filesystem::path& eventFile);

// The record could not be written; what() names the file and the reason.
class RunRecordError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

class RunRecord {
public:
  // Remembers the settings (which must outlive the record), the program's
  // version and the start time; writes nothing yet.
  RunRecord(const RunSettings& settings, std::string version);

  const std::filesystem::path& path() const { return fPath; }

  // State "running", no counts. Throws RunRecordError.
  void writeRunning();
  // State "completed" with the counts and the end time. Throws RunRecordError.
  void writeCompleted(const RunSummary& summary);
  // State "failed" with the reason, the counts so far and the end time.
  void writeFailed(const RunSummary& summary, const std::string& reason);

  // The JSON text of the record in the given state (reason only if failed;
  // summary null before the end).
  std::string text(const char* state, const RunSummary* summary, const std::string& reason) const;

private:
  void write(const std::string& text);

  const RunSettings& fSettings;
  std::string fVersion;
  std::string fStartTime;  // ISO 8601, UTC
  std::filesystem::path fPath;
};

// Now as ISO 8601 in UTC to the second, "2026-12-18T18:30:00Z".
std::string utcNow();

}  // namespace dvcsgen
