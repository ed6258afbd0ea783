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

Array evaluate(Array xB, Array Q2, Array t, Array phi, std::vector<std::size_t> shape, double beamEnergy,
               double helicity, int charge, const std::string& cff, const std::string& formulas, bool dTerm,
               const std::string& component, bool degrees) {
  const py::ssize_t n = xB.size();
  if (Q2.size() != n || t.size() != n || phi.size() != n)
    throw py::value_error("xB, Q2, t and phi must have the same number of points");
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
  const int which = componentIndex(component);

  const double* x = xB.data();
  const double* q = Q2.data();
  const double* tt = t.data();
  const double* p = phi.data();
  Array result(n);
  double* out = result.mutable_data();
  std::string error;  // the first bad point, raised once the GIL is back
  {
    py::gil_scoped_release release;
    const std::lock_guard<std::mutex> lock(gModelsLock);
    for (py::ssize_t i = 0; i < n && error.empty(); ++i) {
      const std::string defect = xsec::explainDefect(beamEnergy, x[i], q[i], tt[i]);
      if (!defect.empty())
        error = "index " + indexText(static_cast<std::size_t>(i), shape) +
                ": kinematics outside the physical region: " + defect;
    }
    if (error.empty()) {
      TOstrel* m = nullptr;
      try {
        m = &modelFor(beamEnergy, options);
      } catch (const std::exception& e) {
        error = e.what();
      }
      double sigma[4];
      for (py::ssize_t i = 0; m && i < n; ++i) {
        // A run of points at one (xB, Q2, t), an azimuthal scan, needs one Kin.
        if (i == 0 || x[i] != x[i - 1] || q[i] != q[i - 1] || tt[i] != tt[i - 1]) m->Kin(x[i], q[i], tt[i]);
        // Degrees to radians as xsec converts them, to the last bit.
        m->SigmaAtPhi(degrees ? p[i] * tostrel::kPi / 180.0 : p[i], helicity, sigma);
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

}  // namespace

PYBIND11_MODULE(_tostrel, module) {
  module.doc() = "The cross-section model TOstrel of e p -> e' p' gamma (use the package tostrel).";
  module.def("evaluate", &evaluate, py::arg("xB"), py::arg("Q2"), py::arg("t"), py::arg("phi"), py::arg("shape"),
             py::arg("beam_energy"), py::arg("helicity"), py::arg("charge"), py::arg("cff"), py::arg("formulas"),
             py::arg("d_term"), py::arg("component"), py::arg("degrees"),
             "One component at each point of four flat float64 arrays of equal length [nb/GeV^4]; "
             "shape is the broadcast shape, for the index of a bad point in the ValueError.");
}
