#include "BmjHarmonics.h"

#include <cmath>

#include "BmjCoefficients.h"
#include "PhysicsConstants.h"

namespace tostrel {
namespace {

// F G* written out for the products of the bilinear.
std::complex<double> timesConjugate(std::complex<double> f, std::complex<double> g) {
  return {f.real() * g.real() + f.imag() * g.imag(), f.imag() * g.real() - f.real() * g.imag()};
}

// x/D = xB/(2 - xB + xB t/Q^2).
double htildeWeight(const BmkKinematics& k) { return k.xB / (2.0 - k.xB + k.xB * k.tOverQ2); }

// c_n (BMK angle) of one set added to c, for n = 0..3.
void addCosines(const CosineCoefficients& k, const InterferenceCombinations& f, std::array<double, 4>& c) {
  for (int n = 0; n < 4; ++n) c[n] += k.c[n] * f.cI.real() + k.cV[n] * f.cIV.real() + k.cA[n] * f.cIA.real();
}

// s_n (BMK angle) of one set added to s, index n - 1.
void addSines(const SineCoefficients& k, const InterferenceCombinations& f, std::array<double, 2>& s) {
  for (int n = 0; n < 2; ++n) s[n] += k.s[n] * f.cI.imag() + k.sV[n] * f.cIV.imag() + k.sA[n] * f.cIA.imag();
}

// BMK angle to Trento: cos(n phi_B) = (-1)^n cos(n phi), sin(n phi_B) = -(-1)^n sin(n phi).
std::array<double, 4> cosinesToTrento(std::array<double, 4> c) {
  c[1] = -c[1];
  c[3] = -c[3];
  return c;
}
std::array<double, 2> sinesToTrento(std::array<double, 2> s) {
  s[1] = -s[1];
  return s;
}

}  // namespace

InterferenceCombinations interferenceCombinations(const BmkKinematics& kin, const DiracPauli& ff,
                                                  const ComptonFormFactors& f) {
  const double weight = htildeWeight(kin) * (ff.F1 + ff.F2);
  const double tau = kin.t * kInverseFourM2;
  InterferenceCombinations c;
  c.cIA = weight * f.Ht;
  c.cIV = weight * (f.H + f.E);
  c.cI = ff.F1 * f.H - tau * ff.F2 * f.E + c.cIA;
  return c;
}

namespace {

// The real parts alone, as interferenceCombinations gives them, for the
// cosines on every trial (small enough to be inlined there).
struct RealCombinations {
  double ri, rv, ra;
};
RealCombinations realCombinations(const BmkKinematics& kin, const DiracPauli& ff, const ComptonFormFactors& f) {
  const double weight = htildeWeight(kin) * (ff.F1 + ff.F2);
  const double tau = kin.t * kInverseFourM2;
  const double ra = weight * f.Ht.real();
  return {ff.F1 * f.H.real() - tau * ff.F2 * f.E.real() + ra, weight * (f.H.real() + f.E.real()), ra};
}

}  // namespace

std::complex<double> vcsBilinear(const BmkKinematics& kin, const ComptonFormFactors& f, const ComptonFormFactors& g) {
  const double x = kin.xB;
  const double tq = kin.tOverQ2;
  const double tau = kin.t * kInverseFourM2;
  const double d = 2.0 - x + x * tq;
  const double onePlusTq = 1.0 + tq;
  const std::complex<double> hh = timesConjugate(f.H, g.H);
  const std::complex<double> tt = timesConjugate(f.Ht, g.Ht);
  const std::complex<double> ee = timesConjugate(f.E, g.E);
  const std::complex<double> mixed = timesConjugate(f.H, g.E) + timesConjugate(f.E, g.H) + ee;
  const std::complex<double> axial = timesConjugate(f.Ht, g.Et) + timesConjugate(f.Et, g.Ht) +
                                     tau * timesConjugate(f.Et, g.Et);
  const std::complex<double> sum = 4.0 * (1.0 - x) * (1.0 + x * tq) * (hh + tt) + (2.0 + tq) * kin.eps2 * tt -
                                   x * x * (onePlusTq * onePlusTq * mixed + axial);
  return sum / (d * d) - tau * ee;
}

ExactHarmonics exactHarmonics(const BmkKinematics& kin, const DiracPauli& ff, const HelicityCffs& f) {
  const InterferenceCombinations pp = interferenceCombinations(kin, ff, f.conserving);
  const InterferenceCombinations zp = interferenceCombinations(kin, ff, f.longitudinal);
  const InterferenceCombinations mp = interferenceCombinations(kin, ff, f.flip);
  std::array<double, 4> c{};
  addCosines(conservingCosines(kin), pp, c);
  addCosines(longitudinalCosines(kin), zp, c);
  addCosines(flipCosines(kin), mp, c);
  std::array<double, 2> s{};
  addSines(conservingSines(kin), pp, s);
  addSines(longitudinalSines(kin), zp, s);
  addSines(flipSines(kin), mp, s);

  const double lepton = 1.0 / (1.0 + kin.eps2);
  const double sly = std::sqrt(kin.ly);
  const double sq2 = std::sqrt(2.0);
  const double y = kin.y;
  const std::complex<double> longitudinalCross =
      vcsBilinear(kin, f.longitudinal, f.conserving) + vcsBilinear(kin, f.longitudinal, f.flip);
  const double c0 = (2.0 * kin.uy *
                         (vcsBilinear(kin, f.conserving, f.conserving).real() + vcsBilinear(kin, f.flip, f.flip).real()) +
                     8.0 * kin.ly * vcsBilinear(kin, f.longitudinal, f.longitudinal).real()) *
                    lepton;
  const double c1 = 4.0 * sq2 * sly * (2.0 - y) * lepton * longitudinalCross.real();
  const double s1 = -4.0 * sq2 * sly * y * kin.sqrtOnePlusEps2 * lepton * longitudinalCross.imag();
  const double c2 = 8.0 * kin.ly * lepton * vcsBilinear(kin, f.flip, f.conserving).real();

  ExactHarmonics h{};
  h.a = cosinesToTrento(c);
  h.b = sinesToTrento(s);
  h.d = {c0, -c1, c2};
  h.e1 = s1;
  return h;
}

// The model's path, on every trial: the ++ cosines combined in one pass.
std::array<double, 4> conservingInterferenceCosines(const BmkKinematics& kin, const DiracPauli& ff,
                                                    const ComptonFormFactors& f, bool overK) {
  const RealCombinations comb = realCombinations(kin, ff, f);
  return cosinesToTrento(conservingCosineCombination(kin, comb.ri, comb.rv, comb.ra, overK));
}

std::array<double, 2> conservingInterferenceSines(const BmkKinematics& kin, const DiracPauli& ff,
                                                  const ComptonFormFactors& f) {
  std::array<double, 2> s{};
  addSines(conservingSines(kin), interferenceCombinations(kin, ff, f), s);
  return sinesToTrento(s);
}

// C^VCS(F, F*) is real: the bilinear's products written as squares and real
// parts. The kinematic divisions are taken as factors apart from the CFFs,
// so that none waits for them (the CFFs come last, from the tables).
double conservingDvcs(const BmkKinematics& kin, const ComptonFormFactors& f) {
  const double x = kin.xB;
  const double tq = kin.tOverQ2;
  const double tau = kin.t * kInverseFourM2;
  const double d = 2.0 - x + x * tq;
  const double invD2 = 1.0 / (d * d);
  const double lepton = 2.0 * kin.uy / (1.0 + kin.eps2);
  const double onePlusTq = 1.0 + tq;
  const double hh = std::norm(f.H), tt = std::norm(f.Ht), ee = std::norm(f.E), etet = std::norm(f.Et);
  const double he = f.H.real() * f.E.real() + f.H.imag() * f.E.imag();
  const double te = f.Ht.real() * f.Et.real() + f.Ht.imag() * f.Et.imag();
  const double sum = 4.0 * (1.0 - x) * (1.0 + x * tq) * (hh + tt) + (2.0 + tq) * kin.eps2 * tt -
                     x * x * (onePlusTq * onePlusTq * (2.0 * he + ee) + 2.0 * te + tau * etet);
  return lepton * (sum * invD2 - tau * ee);
}

}  // namespace tostrel
