#pragma once
// The Compton form factors of the KM15 global fit (Kumericki, Mueller,
// arXiv:1512.09014), a "hybrid" model at leading order and twist two, in the
// CFF convention of Belitsky, Mueller, Kirchner (Im H > 0):
// - the sea-quark and gluon part of H in conformal-moment space, evolved at
//   leading order from Q0^2 = 4 GeV^2 and summed by a Mellin-Barnes integral;
// - the valence parts of H and Htilde given on the line x = xi, their real
//   parts by dispersion integrals;
// - E a pure subtraction constant Delta_KM(t), which also enters Re H;
// - Etilde a pion pole.
// The model was fitted with xi = xB / (2 - xB); the caller passes that xi.
// Only the sea depends on Q^2, and below kScaleFreeze it is frozen there.

#include <array>
#include <complex>
#include <vector>

#include "ComptonFormFactors.h"
#include "Km15Parameters.h"

namespace tostrel::km15 {

using Complex = std::complex<double>;

// The conformal moments of one parton species a = Q, G at the input scale,
//   M_a(j, t) = n (2 - alpha)_p / (1 - alpha + j)_p (1 + j - alpha)/(1 + j - alpha - alpha' t)
//               (1 - t/m^2)^-2,
// with kappa M_a the moments of E, and the partial-wave strengths s_nu.
struct PartonMoments {
  double norm;       // n_a
  double intercept;  // alpha_a(0)
  double slope;      // alpha'_a [GeV^-2]
  double mass2;      // m_a^2 [GeV^2]
  int pochhammer;    // p_a
  std::array<double, 3> waves;  // s_0 = 1, s_1, s_2
  double kappa;      // E moments over H moments
};
struct SeaModel {
  PartonMoments quark;
  PartonMoments gluon;
};
// The KM15 values (no sea E: kappa = 0).
SeaModel km15SeaModel();

// a(Q^2) = alpha_s/(2 pi) at one loop with n_f = 4, Q2 [GeV^2].
double coupling(double Q2);

// N(j) = 2^(j+1) Gamma(j + 5/2) / (Gamma(3/2) Gamma(j + 3)): the LO quark
// Wilson coefficient of DVCS in this normalisation.
Complex wilsonCoefficient(Complex j);

// The LO singlet anomalous dimensions at n = j + 1, in the convention
// E(Q^2) = [a(Q^2)/a(Q0^2)]^(-gamma/beta0).
struct AnomalousDimensions {
  Complex qq, qg, gq, gg;
};
AnomalousDimensions anomalousDimensions(Complex n);

// The LO evolution operator of the singlet moments at j from Q2from to
// Q2to [GeV^2], rows and columns (Q, G).
struct Evolution {
  Complex qq, qg, gq, gg;
};
Evolution evolution(Complex j, double Q2from, double Q2to);

// The parts of the evolution at j that do not depend on the scales: the
// anomalous dimensions at j + 1, the eigenvalues lambda+- of their matrix and
// 1/(lambda+ - lambda-).
struct EvolutionBasis {
  AnomalousDimensions g;
  Complex plus, minus, inverse;
};
EvolutionBasis evolutionBasis(Complex j);
// ln[a(Q2to)/a(Q2from)], the scales' one argument of the evolution.
double couplingLogRatio(double Q2from, double Q2to);
// The evolution operator from its basis and the coupling's log ratio:
// evolution(j, from, to) = evolution(evolutionBasis(j), couplingLogRatio(from, to)).
Evolution evolution(const EvolutionBasis& basis, double logRatio);

// M_a(j, t) of one species, t [GeV^2].
Complex conformalMoment(const PartonMoments& a, Complex j, double t);

// The nodes j_k = c + i y_k of the contour, their weights in y and the
// signature factors tan(pi j_k / 2) of the real parts.
struct Contour {
  std::vector<Complex> j;
  std::vector<double> weight;
  std::vector<Complex> tanHalfPiJ;
};
const Contour& contour();

// The scale of the sea: Q2 [GeV^2], frozen below kScaleFreeze.
inline double seaScale(double Q2) { return Q2 > kScaleFreeze ? Q2 : kScaleFreeze; }

// At each contour node, per species a:
//   (5/18) sum_nu s_nu^a N(j + 2nu) E_Qa(j + 2nu; Q0^2 -> Q^2),
// Q2 [GeV^2] as given (no freeze). 5/18 = sum_q e_q^2 / n_f for u, d, s, c.
struct ScaleFactors {
  std::vector<Complex> quark, gluon;
};
ScaleFactors scaleFactors(const SeaModel& model, double Q2);

// The scale factors at many scales: everything of them that does not depend
// on the scale (the Wilson coefficients and the evolution bases at every
// j_k + 2 nu) made once. at(Q2) equals scaleFactors(model, Q2).
class SeaScaleDependence {
public:
  explicit SeaScaleDependence(const SeaModel& model);
  ScaleFactors at(double Q2) const;

private:
  struct Wave {
    Complex quark, gluon;  // s_nu^Q N(j + 2 nu) and s_nu^G N(j + 2 nu)
    EvolutionBasis basis;  // at j + 2 nu
  };
  std::vector<std::array<Wave, 3>> fWaves;  // per contour node, nu = 0, 1, 2
};

// M_a(j_k, t) at each contour node, times kappa_a when forE.
struct MomentFactors {
  std::vector<Complex> quark, gluon;
};
MomentFactors momentFactors(const SeaModel& model, double t, bool forE = false);

// w_k xi^(-j_k-1), and the same times tan(pi j_k / 2), at each node.
struct SkewnessFactors {
  std::vector<Complex> imaginary, real;
};
SkewnessFactors skewnessFactors(double xi);

// F(j_k) = sum_a S_a(j_k) M_a(j_k) at each contour node: all of the sea that
// depends on the scale and on t, the same for every xi.
std::vector<Complex> seaProducts(const ScaleFactors& s, const MomentFactors& m);

// The sea CFF from F(j_k) and the xi factors:
//   Im = sum_k Re[w xi^(-j-1) F(j)],  Re = sum_k Re[w xi^(-j-1) tan(pi j/2) F(j)].
Complex seaCff(const std::vector<Complex>& products, const SkewnessFactors& x);

// The same sums for n sets of F at once, products[k n + s] the F(j_k) of set
// s, into re[s] and im[s]: each sum in the order of seaCff, the n of them
// side by side so that they do not wait for one another.
void seaCffs(const Complex* products, int n, const SkewnessFactors& x, double* re, double* im);

// The same from the three factors.
Complex seaCff(const ScaleFactors& s, const MomentFactors& m, const SkewnessFactors& x);

// The same directly at xi in (0, 1), t [GeV^2], Q2 [GeV^2] (frozen below
// kScaleFreeze): about 0.2 ms, most of it the scale factors.
Complex seaH(const SeaModel& model, double xi, double t, double Q2, bool forE = false);

// Im F_val(x, t) of a valence part on the line x = xi [dimensionless].
double valenceImaginaryPart(const ValenceParameters& v, double x, double t);

// The valence dispersion integrals of the fit, subtracted at x = xi with
// x = u^10 and one 18-point rule in u on [0, 1]:
//   vector (H):  (1/pi) PV int_0^1 dx 2x /(xi^2 - x^2) Im(x)
//   axial (Ht):  (1/pi) PV int_0^1 dx 2xi/(xi^2 - x^2) Im(x)
// The nodes do not depend on xi, so Im can be computed once per t.
class ValenceDispersion {
public:
  ValenceDispersion();
  int size() const { return static_cast<int>(fX.size()); }
  double x(int k) const { return fX[k]; }
  // From im[k] = Im(x_k) and im0 = Im(xi).
  double vectorRealPart(double xi, const double* im, double im0) const;
  double axialRealPart(double xi, const double* im, double im0) const;

private:
  std::vector<double> fX;       // x_k = u_k^10
  std::vector<double> fWeight;  // w_k 10 u_k^9
};

// Delta_KM(t) = C / (1 - t/m_C^2)^2 for t [GeV^2]: Re H -= Delta, E = +Delta.
double subtractionConstant(double t);

// Etilde = r_pi 2.16444 / [(m_pi^2 - t)(1 - t/M_pi^2)^2 xi], real; t [GeV^2].
double pionPole(double xi, double t);

// True inside the fit's declared range: Q^2 >= 1.5 GeV^2, -t < min(1, Q^2/4)
// GeV^2, 1e-5 < xB < 0.65. Outside it the model is evaluated as it stands
// (its formulas stay finite and smooth), as an extrapolation.
bool inDeclaredRange(double xB, double t, double Q2);

// All four CFFs at xi in (0, 1), t [GeV^2], Q2 [GeV^2], directly: about 0.2
// ms. Throws std::invalid_argument for xi outside (0, 1).
ComptonFormFactors evaluateKm15Cffs(double xi, double t, double Q2);

}  // namespace tostrel::km15
