// _tostrel: the compiled half of the Python module tostrel (tostrel/__init__.py
// broadcasts the arguments and names the helpers): the model's
// cross-section d^4 sigma/(dQ^2 dxB dt dphi) [nb/GeV^4] at points given as
// flat float64 arrays, computed with the GIL released.
#include "PhysicsConstants.h"
#include "PointModel.h"
#include "TOstrel.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace py = pybind11;

namespace {

// Models kept built (their CFF tables take milliseconds); past this many
// distinct settings the cache starts again.
constexpr std::size_t kCachedModels = 16;

// Index of a component in TOstrel's four values, by its name.
int componentIndex(const std::string& name) {
  if (name == "bh") return 0;
  if (name == "dvcs") return 1;
  if (name == "interference") return 2;
  if (name == "total") return 3;
  throw py::value_error("component '" + name + "' is none of 'bh', 'dvcs', 'interference', 'total'");
}

// The flat index i in an array of the given shape, as numpy writes it: 3, or (1, 2).
std::string indexText(std::size_t i, const std::vector<std::size_t>& shape) {
  if (shape.size() <= 1) return std::to_string(i);
  std::vector<std::size_t> index(shape.size());
  for (std::size_t d = shape.size(); d-- > 0;) {
    index[d] = shape[d] == 0 ? 0 : i % shape[d];
    i = shape[d] == 0 ? 0 : i / shape[d];
  }
  std::string text = "(";
  for (std::size_t d = 0; d < index.size(); ++d) {
    if (d > 0) text += ", ";
    text += std::to_string(index[d]);
  }
  return text + ")";
}

using ModelKey = std::tuple<double, int, int, bool, int>;  // energy, CFF model, formulas, D-term, charge

// The built models, one lock for the cache and for their use: a TOstrel
// keeps the state of its last Kin, so two threads must not share one.
std::mutex gModelsLock;
std::map<ModelKey, std::unique_ptr<TOstrel>> gModels;

// The model of the settings, built on first use; call with gModelsLock held.
TOstrel& modelFor(double beamEnergy, const TOstrelOptions& options) {
  const ModelKey key{beamEnergy, static_cast<int>(options.cffModel), static_cast<int>(options.formulas),
                     options.dTerm, options.leptonCharge};
  auto found = gModels.find(key);
  if (found != gModels.end()) return *found->second;
  if (gModels.size() >= kCachedModels) gModels.clear();
  auto model = std::make_unique<TOstrel>(beamEnergy, options);  // std::invalid_argument: ValueError
  return *gModels.emplace(key, std::move(model)).first->second;
}

using Array = py::array_t<double, py::array::c_style | py::array::forcecast>;

// The settings shared by evaluate and structure, checked: the model's options.
TOstrelOptions checkedOptions(double beamEnergy, double helicity, int charge, const std::string& cff,
                              const std::string& formulas, bool dTerm) {
  if (!(beamEnergy > 0.0 && std::isfinite(beamEnergy)))
    throw py::value_error("beam_energy " + std::to_string(beamEnergy) + " GeV is not positive and finite");
  if (!(helicity >= -1.0 && helicity <= 1.0))
    throw py::value_error("helicity " + std::to_string(helicity) + " is not in [-1, 1]");
  if (charge != -1 && charge != 1)
    throw py::value_error("charge " + std::to_string(charge) + " is neither -1 (electron) nor +1 (positron)");
  TOstrelOptions options;
  const auto model = cffModelFromName(cff);
  if (!model) throw py::value_error("cff '" + cff + "' is none of 'km15', 'gk2012', 'gk2009'");
  const auto chosen = formulasFromName(formulas);
  if (!chosen) throw py::value_error("formulas '" + formulas + "' is neither 'exact' nor 'bmk2002'");
  options.cffModel = *model;
  options.formulas = *chosen;
  options.dTerm = dTerm;
  options.leptonCharge = charge;
  return options;
}

// Degrees to radians as xsec converts them, to the last bit.
double radiansOf(double angle, bool degrees) { return degrees ? angle * tostrel::kPi / 180.0 : angle; }

// The first point outside the physical region, in words; empty if none.
std::string firstDefect(const double* x, const double* q, const double* tt, py::ssize_t n, double beamEnergy,
                        const std::vector<std::size_t>& shape) {
  for (py::ssize_t i = 0; i < n; ++i) {
    const std::string defect = xsec::explainDefect(beamEnergy, x[i], q[i], tt[i]);
    if (!defect.empty())
      return "index " + indexText(static_cast<std::size_t>(i), shape) + ": kinematics outside the physical region: " +
             defect;
  }
  return "";
}

// One component at each point; a target spin (sx, sy, sz) in the laboratory
// with the electron azimuths phiE, or an unpolarised target at spin 0.
Array evaluate(Array xB, Array Q2, Array t, Array phi, Array phiE, std::vector<std::size_t> shape,
               double beamEnergy, double helicity, int charge, const std::string& cff, const std::string& formulas,
               bool dTerm, const std::string& component, bool degrees, double sx, double sy, double sz) {
  const py::ssize_t n = xB.size();
  if (Q2.size() != n || t.size() != n || phi.size() != n || phiE.size() != n)
    throw py::value_error("xB, Q2, t, phi and phi_e must have the same number of points");
  const TOstrelOptions options = checkedOptions(beamEnergy, helicity, charge, cff, formulas, dTerm);
  const int which = componentIndex(component);
  const TOstrelTargetSpin spin{sx, sy, sz};
  const bool polarised = sx != 0.0 || sy != 0.0 || sz != 0.0;
  if (!(sx * sx + sy * sy + sz * sz <= 1.0))
    throw py::value_error("target_spin (" + std::to_string(sx) + ", " + std::to_string(sy) + ", " +
                          std::to_string(sz) + ") is longer than 1");
  if (polarised && options.formulas != TOstrelFormulas::kExact)
    throw py::value_error("a target spin needs formulas='exact': bmk2002's target-spin terms are incomplete");

  const double* x = xB.data();
  const double* q = Q2.data();
  const double* tt = t.data();
  const double* p = phi.data();
  const double* pe = phiE.data();
  Array result(n);
  double* out = result.mutable_data();
  std::string error;  // the first bad point, raised once the GIL is back
  {
    py::gil_scoped_release release;
    const std::lock_guard<std::mutex> lock(gModelsLock);
    error = firstDefect(x, q, tt, n, beamEnergy, shape);
    if (error.empty()) {
      TOstrel* m = nullptr;
      try {
        m = &modelFor(beamEnergy, options);
      } catch (const std::exception& e) {
        error = e.what();
      }
      double sigma[4];
      for (py::ssize_t i = 0; m && i < n; ++i) {
        // A run of points at one (xB, Q2, t), an azimuthal scan, needs one Kin
        // on an unpolarised target. The target-spin parts take their DVCS
        // numbers at the azimuth of the first polarised call after a Kin, which
        // sets their last bit: a Kin at every point, as xsec and the generator
        // make it, gives their values.
        if (polarised || i == 0 || x[i] != x[i - 1] || q[i] != q[i - 1] || tt[i] != tt[i - 1])
          m->Kin(x[i], q[i], tt[i]);
        if (polarised) {
          try {
            m->SigmaAtPhi(radiansOf(p[i], degrees), helicity, spin, radiansOf(pe[i], degrees), sigma);
          } catch (const std::invalid_argument& e) {  // a phi_e that is not finite
            error = "index " + indexText(static_cast<std::size_t>(i), shape) + ": " + e.what();
            break;
          }
        } else
          m->SigmaAtPhi(radiansOf(p[i], degrees), helicity, sigma);
        out[i] = sigma[which];
        if (!std::isfinite(out[i])) {
          error = "index " + indexText(static_cast<std::size_t>(i), shape) +
                  ": the model gives no finite value (phi " + std::to_string(p[i]) + ")";
          break;
        }
      }
    }
  }
  if (!error.empty()) throw py::value_error(error);
  return result;
}

// The spin structure at each point: an (n, 8) array of one component of UU,
// LU, UL, LL, UT0, UT90, LT0, LT90 (TOstrelSpinStructure) [nb/GeV^4].
py::array_t<double> structure(Array xB, Array Q2, Array t, Array phi, std::vector<std::size_t> shape,
                              double beamEnergy, int charge, const std::string& cff, const std::string& formulas,
                              bool dTerm, const std::string& component, bool degrees) {
  const py::ssize_t n = xB.size();
  if (Q2.size() != n || t.size() != n || phi.size() != n)
    throw py::value_error("xB, Q2, t and phi must have the same number of points");
  const TOstrelOptions options = checkedOptions(beamEnergy, 0.0, charge, cff, formulas, dTerm);
  if (options.formulas != TOstrelFormulas::kExact)
    throw py::value_error("the target-spin structure needs formulas='exact': bmk2002's target-spin terms are "
                          "incomplete");
  const int which = componentIndex(component);
  const double* x = xB.data();
  const double* q = Q2.data();
  const double* tt = t.data();
  const double* p = phi.data();
  py::array_t<double> result({n, static_cast<py::ssize_t>(8)});
  double* out = result.mutable_data();
  std::string error;
  {
    py::gil_scoped_release release;
    const std::lock_guard<std::mutex> lock(gModelsLock);
    error = firstDefect(x, q, tt, n, beamEnergy, shape);
    TOstrel* m = nullptr;
    if (error.empty()) {
      try {
        m = &modelFor(beamEnergy, options);
      } catch (const std::exception& e) {
        error = e.what();
      }
    }
    TOstrelSpinStructure st;
    for (py::ssize_t i = 0; m && i < n; ++i) {
      m->Kin(x[i], q[i], tt[i]);  // at every point, as evaluate does for a polarised target
      m->SpinStructureAtPhi(radiansOf(p[i], degrees), st);
      const std::array<double, 4>* parts[8] = {&st.UU, &st.LU, &st.UL, &st.LL, &st.UT0, &st.UT90, &st.LT0, &st.LT90};
      for (int k = 0; k < 8; ++k) out[8 * i + k] = (*parts[k])[which];
    }
  }
  if (!error.empty()) throw py::value_error(error);
  return result;
}

}  // namespace

PYBIND11_MODULE(_tostrel, module) {
  module.doc() = "The cross-section model TOstrel of e p -> e' p' gamma (use the package tostrel).";
  module.def("evaluate", &evaluate, py::arg("xB"), py::arg("Q2"), py::arg("t"), py::arg("phi"), py::arg("phi_e"),
             py::arg("shape"), py::arg("beam_energy"), py::arg("helicity"), py::arg("charge"), py::arg("cff"),
             py::arg("formulas"), py::arg("d_term"), py::arg("component"), py::arg("degrees"), py::arg("sx"),
             py::arg("sy"), py::arg("sz"),
             "One component at each point of five flat float64 arrays of equal length [nb/GeV^4], for the "
             "laboratory target spin (sx, sy, sz); shape is the broadcast shape, for the index of a bad point in "
             "the ValueError.");
  module.def("structure", &structure, py::arg("xB"), py::arg("Q2"), py::arg("t"), py::arg("phi"), py::arg("shape"),
             py::arg("beam_energy"), py::arg("charge"), py::arg("cff"), py::arg("formulas"), py::arg("d_term"),
             py::arg("component"), py::arg("degrees"),
             "The spin structure UU, LU, UL, LL, UT0, UT90, LT0, LT90 of one component at each point, (n, 8) "
             "[nb/GeV^4].");
}
