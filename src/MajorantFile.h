#pragma once
// The majorant of an unweighted run as a file, so that the jobs of a farm
// sample with one pre-scan's majorant instead of each making its own: the
// cells with their bounds, the pre-scan's figures, and the key of the
// settings that made it (majorantKey), sealed by a checksum of the whole
// (layout in docs/formats.md).

#include "Majorant.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dvcsgen {

// The file's first line, and the version of its layout.
inline constexpr const char* kMajorantFormat = "dvcsgen majorant";
inline constexpr int kMajorantFormatVersion = 1;

// A majorant with what the file keeps beside its cells.
struct StoredMajorant {
  std::string key;       // majorantKey of the settings that made it
  std::string settings;  // majorantSettingsText of them, from which the key is hashed
  Majorant majorant;
  double closestPhotonElectronDeg;  // smallest photon - scattered-electron angle its pre-scan met [deg]
};

// A majorant file that cannot be read or written, or is not whole; what()
// names the file and the reason.
class MajorantFileError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The file's text: every number written exactly (the shortest decimal that
// reads back to the same double), the checksum last.
std::string majorantText(const StoredMajorant& m);
// Reads it back; throws MajorantFileError naming `name` when it is not a
// majorant of this layout, when its checksum does not match its content, or
// when its cells do not partition the cube with positive, finite bounds.
StoredMajorant parseMajorant(std::string_view text, const std::string& name);

// Writes the file whole or not at all (a temporary file renamed over it).
void writeMajorantFile(const std::filesystem::path& path, const StoredMajorant& m);
// Reads and parses the file at `path`; also throws when it cannot be read.
StoredMajorant readMajorantFile(const std::filesystem::path& path);

}  // namespace dvcsgen
