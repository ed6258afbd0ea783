#pragma once
// A stand-in for the cross-section model, linked in its place: TOstrel's total
// cross-section comes from a script, and every call is recorded.

#include <functional>
#include <vector>

namespace scriptedModel {

enum class Call { Construct, Kin, GetSigma, Destroy };

// Kinematics and arguments of one recorded call.
struct Record {
  Call call;
  double a = 0;  // constructor: beam energy; Kin: xB; GetSigma: beam polarisation
  double b = 0;  // constructor: 1 with the D-term, 0 without; Kin: Q2; GetSigma: target polarisation
  double c = 0;  // Kin: t
  double d = 0;  // Kin with a beam energy: that energy [GeV]; else 0
};

// The default script, also that of the test build of the program:
// value above the ceiling for Q2 > kHighQ2, not a number for Q2 < kLowQ2,
// kBulkSigma in between [nb/GeV^4].
inline constexpr double kHighQ2 = 3.9;
inline constexpr double kLowQ2 = 1.05;
inline constexpr double kAboveCeiling = 30.0;
inline constexpr double kBulkSigma = 10.0;
double defaultSigma(double xB, double Q2, double t);

// When this environment variable is set, the constructor throws std::bad_alloc
// after recording its call.
inline constexpr const char* kThrowBadAllocVariable = "SCRIPTED_MODEL_THROW_BAD_ALLOC";

// Cross-section for (xB, Q2, t) as GetSigma reports it, as Bethe-Heitler
// (element 0) and as the total (element 3).
inline std::function<double(double, double, double)> sigma = defaultSigma;
// When set, Bethe-Heitler (element 0) comes from here instead.
inline std::function<double(double, double, double)> betheHeitler;
// Called at construction and destruction of the model object.
inline std::function<void()> onConstruct;
inline std::function<void()> onDestroy;
// Every call, in order (the calls of models on several threads interleaved;
// safe to append to from any thread, to be read once they are done).
inline std::vector<Record> calls;

// Back to the default script with an empty record.
void reset();

}  // namespace scriptedModel
