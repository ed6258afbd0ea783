// xsec XB Q2 T [PHI_DEG]: the model's cross-section components for a 5.75 GeV
// electron beam, d^4 sigma/(dQ^2 dxB dt dphi) in nb/GeV^4 — the azimuthal
// average, or the value at the Trento azimuth PHI_DEG in degrees.
#include "BmkKinematics.h"
#include "PhysicsConstants.h"
#include "TOstrel.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double kBeamEnergy = 5.75;  // [GeV]
constexpr int kUsageError = 2;        // exit status for bad input
constexpr int kFailure = 1;           // exit status when the model gives no number
constexpr const char* kUsage =
    "usage: xsec [--cff gk2012|gk2009|km15] [--formulas exact|bmk2002] XB Q2 T [PHI_DEG]";
constexpr const char* kLabels[4] = {"Bethe-Heitler", "DVCS", "interference", "total"};
constexpr const char* kHelp =
    "The model's cross-section components for a 5.75 GeV electron beam on an unpolarised proton,\n"
    "d^4 sigma/(dQ^2 dxB dt dphi) in nb/GeV^4: the azimuthal average, or the value at the Trento\n"
    "azimuth PHI_DEG [deg]. XB, Q2 [GeV^2], T [GeV^2] (negative).\n"
    "  --cff NAME       CFF model: gk2012 (default), gk2009 or km15\n"
    "  --formulas NAME  exact (default, exact kinematics) or bmk2002 (leading-power formulas)\n"
    "  -h, --help       this text\n";

// The whole argument as a finite double, or nothing.
std::optional<double> parseNumber(std::string_view text) {
  if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);  // from_chars takes no '+'
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string format(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

// Why the point is outside the physical region, in words.
std::string explain(tostrel::KinematicsDefect defect, double xB, double Q2, double t) {
  using tostrel::KinematicsDefect;
  switch (defect) {
    case KinematicsDefect::kQ2NotPositive: return "Q2 = " + format(Q2) + " GeV^2 is not positive";
    case KinematicsDefect::kXBOutsideUnitInterval: return "xB = " + format(xB) + " is not in (0, 1)";
    case KinematicsDefect::kYNotBelowOne:
      return "y = " + format(tostrel::leptonY(kBeamEnergy, xB, Q2)) + " is not below 1 (energy transfer above the beam energy)";
    case KinematicsDefect::kBeyondBackwardScattering:
      return "xB = " + format(xB) + " is below the backward-scattering limit at Q2 = " + format(Q2) + " GeV^2";
    case KinematicsDefect::kTAboveTMin:
      return "t = " + format(t) + " GeV^2 is above t_min = " + format(tostrel::tMinimum(xB, Q2)) + " GeV^2";
    case KinematicsDefect::kTBelowTMax:
      return "t = " + format(t) + " GeV^2 is below t_max = " + format(tostrel::tMaximum(xB, Q2)) + " GeV^2";
    case KinematicsDefect::kBeamEnergyNotPositive: return "the beam energy is not positive";
    case KinematicsDefect::kNone: break;
  }
  return "inside";
}

int fail(const std::string& message) {
  std::fprintf(stderr, "xsec: %s\n", message.c_str());
  return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
  // The model choices first, each an option with its value; then the numbers.
  TOstrelOptions options;
  std::vector<std::string> numbers;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      std::printf("%s\n%s", kUsage, kHelp);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : kFailure;
    }
    if (arg == "--cff" || arg == "--formulas") {
      if (i + 1 == argc) return fail(std::string(arg) + " needs a value (" + kUsage + ")");
      const std::string_view value = argv[++i];
      if (arg == "--cff") {
        const auto model = cffModelFromName(value);
        if (!model) return fail("--cff: unknown CFF model '" + std::string(value) + "' (" + kUsage + ")");
        options.cffModel = *model;
      } else {
        const auto formulas = formulasFromName(value);
        if (!formulas) return fail("--formulas: unknown formulas '" + std::string(value) + "' (" + kUsage + ")");
        options.formulas = *formulas;
      }
    } else if (arg.starts_with("--")) {
      return fail("unknown option '" + std::string(arg) + "' (" + kUsage + ")");
    } else {
      numbers.emplace_back(arg);
    }
  }
  const int count = static_cast<int>(numbers.size());
  if (count < 3 || count > 4)
    return fail("expected 3 or 4 arguments, got " + std::to_string(count) + " (" + kUsage + ")");
  const char* names[4] = {"XB", "Q2", "T", "PHI_DEG"};
  double values[4] = {0.0, 0.0, 0.0, 0.0};
  for (int i = 0; i < count; ++i) {
    const auto v = parseNumber(numbers[i]);
    if (!v) return fail(std::string(names[i]) + ": '" + numbers[i] + "' is not a finite number (" + kUsage + ")");
    values[i] = *v;
  }
  const double xB = values[0], Q2 = values[1], t = values[2];
  const auto defect = tostrel::findDefect(kBeamEnergy, xB, Q2, t);
  if (defect != tostrel::KinematicsDefect::kNone)
    return fail("kinematics outside the physical region: " + explain(defect, xB, Q2, t));

  double sigma[4];
  try {
    TOstrel model(kBeamEnergy, options);
    model.Kin(xB, Q2, t);
    if (count == 4)
      model.SigmaAtPhi(values[3] * tostrel::kPi / 180.0, 0.0, sigma);
    else
      model.GetSigma(0.0, 0, sigma);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xsec: %s\n", e.what());
    return 1;
  }
  for (int i = 0; i < 4; ++i) {
    if (!std::isfinite(sigma[i])) {
      std::fprintf(stderr, "xsec: the model gives no finite %s cross-section at xB %s, Q2 %s GeV^2, t %s GeV^2%s\n",
                   kLabels[i], format(xB).c_str(), format(Q2).c_str(), format(t).c_str(),
                   count == 4 ? (", phi " + format(values[3]) + " deg").c_str() : "");
      return kFailure;
    }
  }
  for (int i = 0; i < 4; ++i) std::printf("%-13s %.9e nb/GeV^4\n", kLabels[i], sigma[i]);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "xsec: standard output: write failed: %s\n", std::strerror(errno));
    return kFailure;
  }
  return 0;
}
