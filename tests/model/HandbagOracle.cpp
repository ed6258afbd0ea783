/*
 * Computes, for explicit lepton and proton spinors, the Bethe-Heitler amplitude, the handbag
 * amplitude of virtual Compton scattering and their interference, each squared or multiplied and
 * summed over spin states. The small helpers build spinors and photon polarisations; the summing
 * routines contract them with Dirac matrices into two complex numbers per spin state, and only
 * then square. The electron and positron entry points share one routine that averages over the
 * target spin. A third one takes a fixed target spin and keeps just the photon-helicity-conserving
 * part of the handbag. The momenta must have the beam along +z and, for the fixed spin, the target
 * at rest.
 */
#include "HandbagOracle.h"

#include "DiracAlgebra.h"

#include <algorithm>
#include <cmath>

namespace oracle {

using dirac::Complex;
using dirac::gammas;
using dirac::kMetric;
using dirac::Matrix;
using dirac::operator*;
using dirac::operator+;
using dirac::operator-;
using dirac::sandwich;
using dirac::slash;
using dirac::Spinor;
using dirac::Vector3;

namespace {

using Tensor = std::array<std::array<Complex, 4>, 4>;  // upper indices

Vector3 space(const FourVector& p) { return {p[1], p[2], p[3]}; }

// (sigma . p) chi for a two-spinor chi.
std::array<Complex, 2> sigmaDot(const Vector3& p, const std::array<Complex, 2>& chi) {
  const Complex i(0.0, 1.0);
  return {p[2] * chi[0] + (p[0] - i * p[1]) * chi[1], (p[0] + i * p[1]) * chi[0] - p[2] * chi[1]};
}

// u(P, s) = (sqrt(E + m) chi, (sigma . P) chi / sqrt(E + m)); m = 0 for the electron.
Spinor diracSpinor(const FourVector& p, double m, int s) {
  // The spin is quantised along the fixed z axis, not along P, so s is not a helicity; that is
  // enough here because both values are summed wherever this spinor is used.
  const std::array<Complex, 2> chi = s == 0 ? std::array<Complex, 2>{1.0, 0.0} : std::array<Complex, 2>{0.0, 1.0};
  // E + m must be positive, since the lower components are divided by this root. For a proton at
  // rest it is sqrt(2m) and the lower components vanish.
  const double root = std::sqrt(p[0] + m);
  const std::array<Complex, 2> lower = sigmaDot(space(p), chi);
  return {root * chi[0], root * chi[1], lower[0] / root, lower[1] / root};
}

// The beam electron along +z with helicity lambda: sqrt(E) (chi, lambda chi),
// sigma_z chi = lambda chi.
Spinor beamSpinor(const FourVector& k, double lambda) {
  // Only the sign of lambda counts, and 0 falls on the negative side. For lambda < 0, chi = (0, 1)
  // and sigma_z chi = -chi, which gives the minus sign in the last component. The form holds only
  // for a momentum along +z.
  const double root = std::sqrt(k[0]);
  return lambda > 0 ? Spinor{root, 0.0, root, 0.0} : Spinor{0.0, root, 0.0, -root};
}

// Two real orthonormal polarisation vectors transverse to the photon, eps^mu = (0, e).
std::array<FourVector, 2> polarisations(const FourVector& q) {
  const Vector3 n = dirac::unit(space(q));
  // The helper must not be parallel to n, or the cross product vanishes and has no direction. For
  // n = (0, 0, 1) the x axis is taken, giving e1 = (0, 1, 0) and e2 = (-1, 0, 0).
  const Vector3 helper = std::abs(n[2]) < 0.9 ? Vector3{0.0, 0.0, 1.0} : Vector3{1.0, 0.0, 0.0};
  const Vector3 e1 = dirac::unit(dirac::cross(n, helper));
  // Already of unit length, as n and e1 are orthogonal unit vectors.
  const Vector3 e2 = dirac::cross(n, e1);
  return {FourVector{0.0, e1[0], e1[1], e1[2]}, FourVector{0.0, e2[0], e2[1], e2[2]}};
}

// Lowered index of a four-vector.
FourVector lower(const FourVector& a) { return {a[0], -a[1], -a[2], -a[3]}; }

enum class Lepton { kElectron, kPositron };

// Forms both amplitudes for one set of spins and one polarisation at a time and adds up their
// squares, so states that can be told apart never interfere. The beam helicity stays fixed; the
// target spin is averaged and everything in the final state is summed.
SpinSums spinSums(const Event& e, double lambda, double F1, double F2, const HandbagCffs& f, double m,
                  Lepton lepton) {
  const auto& g = gammas();
  const Matrix g5 = dirac::gamma5();
  const Complex i(0.0, 1.0);
  const FourVector q1 = dirac::minus(e.k, e.kPrime);
  const FourVector delta = dirac::minus(e.p2, e.p1);
  const double t = dirac::dot(delta, delta);
  const double Q2 = -dirac::dot(q1, q1);

  // Light-cone vectors of the frame of the two photons.
  const FourVector pBar = dirac::scaled(0.5, dirac::plus(e.p1, e.p2));
  // Scaled so that n.pBar = 1; n is light-like because the real photon is.
  const FourVector n = dirac::scaled(1.0 / dirac::dot(pBar, e.q2), e.q2);
  // The admixture of q2 makes this vector light-like: its square is -Q2 + Q2 = 0. Since 2 q1.q2 =
  // -(Q2 + t), the construction fails at Q2 = -t.
  const FourVector pTilde = dirac::plus(q1, dirac::scaled(Q2 / (2.0 * dirac::dot(q1, e.q2)), e.q2));
  const FourVector p = dirac::scaled(1.0 / dirac::dot(pTilde, n), pTilde);
  const Matrix nSlash = slash(n);
  const Matrix pSlash = slash(p);
  const Matrix dSlash = slash(delta);
  // g_perp^{mu nu} and A^{mu nu} = Tr[gamma^mu n-slash gamma^nu gamma_5 p-slash].
  Tensor gPerp{}, axial{};
  for (int mu = 0; mu < 4; ++mu)
    for (int nu = 0; nu < 4; ++nu) {
      const double metric = mu == nu ? kMetric[mu] : 0.0;
      // With p.n = 1 and p, n light-like, contracting with p or n gives zero. Both photon momenta
      // are combinations of p and n, so the handbag tensor conserves the current at either photon.
      gPerp[mu][nu] = metric - p[mu] * n[nu] - n[mu] * p[nu];
      axial[mu][nu] = dirac::trace(g[mu] * nSlash * g[nu] * g5 * pSlash);
    }
  // Nucleon structures: n-slash, i sigma^{ab} n_a Delta_b/(2m) = -(n-slash Delta-slash - Delta-slash n-slash)/(4m),
  // n-slash gamma_5, gamma_5, and the vertex F1 gamma^rho - F2 (gamma^rho Delta-slash - Delta-slash gamma^rho)/(4m).
  const Matrix tensorN = Complex(-1.0 / (4.0 * m)) * (nSlash * dSlash - dSlash * nSlash);
  const Matrix axialN = nSlash * g5;
  const double pseudoscalarFactor = dirac::dot(delta, n) / (2.0 * m);
  std::array<Matrix, 4> vertex{};
  for (int rho = 0; rho < 4; ++rho)
    vertex[rho] = Complex(F1) * g[rho] - Complex(F2 / (4.0 * m)) * (g[rho] * dSlash - dSlash * g[rho]);

  // Lepton structures: O^{mu nu} (mu: real photon, nu: virtual photon) and
  // gamma^nu. The electron line runs ubar(k') ... u(k); the positron line
  // vbar(k) ... v(k'), its vertices in the opposite order and its
  // propagators at the fermion-flow momenta -(k' + q2) and -(k - q2).
  const bool positron = lepton == Lepton::kPositron;
  const FourVector after = dirac::plus(e.kPrime, e.q2);
  const FourVector before = dirac::minus(e.k, e.q2);
  // Reversing the three-gamma and the one-gamma strings brings the same sign, so this factor alone
  // separates the two beam charges: the interference changes sign, while the two squares stay the
  // same.
  const double flow = positron ? -1.0 : 1.0;
  const Matrix sAfter = Complex(flow / dirac::dot(after, after)) * slash(after);
  const Matrix sBefore = Complex(flow / dirac::dot(before, before)) * slash(before);
  std::array<std::array<Matrix, 4>, 4> leptonLine{};
  for (int mu = 0; mu < 4; ++mu)
    for (int nu = 0; nu < 4; ++nu)
      leptonLine[mu][nu] = positron ? g[nu] * sAfter * g[mu] + g[mu] * sBefore * g[nu]
                                    : g[mu] * sAfter * g[nu] + g[nu] * sBefore * g[mu];
  // A massless positron of helicity lambda has the spinor of an electron of helicity -lambda.
  const Spinor beam = beamSpinor(e.k, positron ? -lambda : lambda);
  const auto eps = polarisations(e.q2);

  SpinSums sums{0.0, 0.0, 0.0};
  for (int s1 = 0; s1 < 2; ++s1)
    for (int s2 = 0; s2 < 2; ++s2) {
      const Spinor u1 = diracSpinor(e.p1, m, s1);
      const Spinor u2 = diracSpinor(e.p2, m, s2);
      const Complex vn = sandwich(u2, nSlash, u1);
      const Complex tn = sandwich(u2, tensorN, u1);
      const Complex an = sandwich(u2, axialN, u1);
      const Complex ps = sandwich(u2, g5, u1);
      const Complex vectorPart = 0.5 * (f.H * vn + f.E * tn);
      // The trace in axial carries a factor 4, so 1/8 here matches the 1/2 of the vector part.
      const Complex axialPart = -0.125 * (f.Ht * an + f.Et * pseudoscalarFactor * ps);
      std::array<Complex, 4> current{};  // J^rho
      for (int rho = 0; rho < 4; ++rho) current[rho] = sandwich(u2, vertex[rho], u1);
      for (int sOut = 0; sOut < 2; ++sOut) {
        // The final lepton's spinors: for the massless positron the v(k', s)
        // span the same two states as the u(k', s), with the same spin sum k'-slash.
        const Spinor uOut = diracSpinor(e.kPrime, 0.0, sOut);
        std::array<Complex, 4> leptonCurrent{};  // ubar(k') gamma^nu u(k), or vbar(k) gamma^nu v(k')
        Tensor leptonBh{};                       // ubar(k') O^{mu nu} u(k), or vbar(k) O^{mu nu} v(k')
        for (int nu = 0; nu < 4; ++nu) {
          leptonCurrent[nu] = positron ? sandwich(beam, g[nu], uOut) : sandwich(uOut, g[nu], beam);
          for (int mu = 0; mu < 4; ++mu)
            leptonBh[mu][nu] = positron ? sandwich(beam, leptonLine[mu][nu], uOut)
                                        : sandwich(uOut, leptonLine[mu][nu], beam);
        }
        for (const FourVector& polarisation : eps) {
          const FourVector epsLower = lower(polarisation);
          Complex bh = 0.0, vcs = 0.0;
          for (int mu = 0; mu < 4; ++mu) {
            // The time component is 0 for both polarisations, so at least one value of mu is
            // skipped without changing the sum.
            if (epsLower[mu] == 0.0) continue;
            for (int nu = 0; nu < 4; ++nu) {
              // eps_mu O^{mu nu} J_nu and eps_mu T^{mu nu} L_nu (lowered with the metric).
              bh += epsLower[mu] * leptonBh[mu][nu] * kMetric[nu] * current[nu];
              const Complex tMuNu = gPerp[mu][nu] * vectorPart + axial[mu][nu] * axialPart;
              vcs += epsLower[mu] * tMuNu * kMetric[nu] * leptonCurrent[nu];
            }
          }
          // Photon propagators: the exchanged photon has virtuality t in Bethe-Heitler and Q2 in
          // magnitude in the Compton process.
          bh /= t;
          vcs /= Q2;
          sums.bh += std::norm(bh);
          sums.dvcs += std::norm(vcs);
          // The cross term of |bh + vcs|^2, so the three sums add up to the square of the full
          // amplitude. It can be negative; for bh = 1 and vcs = -1 it is -2, and the total is 0.
          sums.interference += 2.0 * (std::conj(bh) * vcs).real();
        }
      }
    }
  // Average over the two target spins; the beam helicity is fixed and needs no factor.
  sums.bh *= 0.5;
  sums.dvcs *= 0.5;
  sums.interference *= 0.5;
  return sums;
}

}  // namespace

SpinSums handbagSpinSums(const Event& e, double lambda, double F1, double F2, const HandbagCffs& f, double m) {
  return spinSums(e, lambda, F1, F2, f, m, Lepton::kElectron);
}

SpinSums handbagPositronSpinSums(const Event& e, double lambda, double F1, double F2, const HandbagCffs& f,
                                 double m) {
  return spinSums(e, lambda, F1, F2, f, m, Lepton::kPositron);
}

// Differs from spinSums in three ways: the target is in one pure spin state, the form factors are
// rescaled first, and the handbag tensor is projected on equal helicities of the two photons,
// which drops helicity flip and longitudinal virtual photons. It handles the electron beam only.
SpinSums conservingSpinSums(const Event& e, double lambda, double F1, double F2, const HandbagCffs& f, double m,
                            const std::array<double, 3>& spin) {
  const auto& g = gammas();
  const Matrix g5 = dirac::gamma5();
  const Complex i(0.0, 1.0);
  const FourVector q1 = dirac::minus(e.k, e.kPrime);
  const FourVector delta = dirac::minus(e.p2, e.p1);
  const double t = dirac::dot(delta, delta);
  const double Q2 = -dirac::dot(q1, q1);
  const double xB = Q2 / (2.0 * dirac::dot(e.p1, q1));
  const double rho = std::sqrt(1.0 + 4.0 * xB * xB * m * m / Q2);
  // For Q2 = 2, t = -0.35, xB = 0.25 and m = 0.938, rho is about 1.0536, kappa about 0.251 and c
  // about 0.888. When Q2 is far above -t and m^2, kappa tends to 0 and G to f.
  const double kappa = (Q2 - t + 2.0 * xB * t) / (rho * (Q2 + t)) - 1.0;
  const Complex c = 1.0 / (1.0 + 0.5 * kappa);
  const HandbagCffs G{c * f.H, c * f.E, c * f.Ht, c * (f.Et - 4.0 * m * m / Q2 * f.Ht) / (1.0 + t / Q2)};

  // The handbag of the photons' frame, as in handbagSpinSums.
  const FourVector pBar = dirac::scaled(0.5, dirac::plus(e.p1, e.p2));
  const FourVector n = dirac::scaled(1.0 / dirac::dot(pBar, e.q2), e.q2);
  const FourVector pTilde = dirac::plus(q1, dirac::scaled(Q2 / (2.0 * dirac::dot(q1, e.q2)), e.q2));
  const FourVector p = dirac::scaled(1.0 / dirac::dot(pTilde, n), pTilde);
  const Matrix nSlash = slash(n);
  const Matrix pSlash = slash(p);
  const Matrix dSlash = slash(delta);
  Tensor gPerp{}, axial{};
  for (int mu = 0; mu < 4; ++mu)
    for (int nu = 0; nu < 4; ++nu) {
      const double metric = mu == nu ? kMetric[mu] : 0.0;
      gPerp[mu][nu] = metric - p[mu] * n[nu] - n[mu] * p[nu];
      axial[mu][nu] = dirac::trace(g[mu] * nSlash * g[nu] * g5 * pSlash);
    }
  const Matrix tensorN = Complex(-1.0 / (4.0 * m)) * (nSlash * dSlash - dSlash * nSlash);
  const Matrix axialN = nSlash * g5;
  const double pseudoscalarFactor = dirac::dot(delta, n) / (2.0 * m);
  std::array<Matrix, 4> vertex{};
  for (int r = 0; r < 4; ++r)
    vertex[r] = Complex(F1) * g[r] - Complex(F2 / (4.0 * m)) * (g[r] * dSlash - dSlash * g[r]);

  // Helicity vectors in the laboratory: virtual photon about q1 (x towards
  // the beam's transverse part), real photon about its own direction.
  const Vector3 z = dirac::unit(space(q1));
  const Vector3 kVec = space(e.k);
  const double kz = dirac::dot3(kVec, z);
  // Needs a beam that is not parallel to q1; otherwise no transverse part is left to set the axis.
  const Vector3 x = dirac::unit({kVec[0] - kz * z[0], kVec[1] - kz * z[1], kVec[2] - kz * z[2]});
  const Vector3 y = dirac::cross(z, x);
  const Vector3 nq = dirac::unit(space(e.q2));
  const double cosTheta = dirac::dot3(nq, z);
  // Rounding can push cosTheta slightly past 1; the maximum keeps the root real.
  const double sinTheta = std::sqrt(std::max(0.0, 1.0 - cosTheta * cosTheta));
  const double azimuth = std::atan2(dirac::dot3(nq, y), dirac::dot3(nq, x));
  using ComplexVector = std::array<Complex, 4>;
  std::array<ComplexVector, 2> eps1{}, eps2{};
  for (int b = 0; b < 2; ++b) {
    // Index b means the same helicity h in both arrays, so pairing equal b below selects the
    // helicity-conserving amplitudes. The time components keep their initial 0.
    const double h = b == 0 ? 1.0 : -1.0;
    for (int j = 0; j < 3; ++j) {
      const double eTheta = cosTheta * (std::cos(azimuth) * x[j] + std::sin(azimuth) * y[j]) - sinTheta * z[j];
      const double ePhi = -std::sin(azimuth) * x[j] + std::cos(azimuth) * y[j];
      eps1[b][j + 1] = (-h * x[j] - i * y[j]) / std::sqrt(2.0);
      eps2[b][j + 1] = (-h * eTheta - i * ePhi) / std::sqrt(2.0);
    }
  }
  // Minkowski product of complex four-vectors, no conjugation.
  auto cdot = [](const ComplexVector& a, const ComplexVector& b) {
    return a[0] * b[0] - a[1] * b[1] - a[2] * b[2] - a[3] * b[3];
  };
  auto conjugate = [](ComplexVector a) {
    for (Complex& v : a) v = std::conj(v);
    return a;
  };

  const FourVector after = dirac::plus(e.kPrime, e.q2);
  const FourVector before = dirac::minus(e.k, e.q2);
  const Matrix sAfter = Complex(1.0 / dirac::dot(after, after)) * slash(after);
  const Matrix sBefore = Complex(1.0 / dirac::dot(before, before)) * slash(before);
  std::array<std::array<Matrix, 4>, 4> lepton{};
  for (int mu = 0; mu < 4; ++mu)
    for (int nu = 0; nu < 4; ++nu) lepton[mu][nu] = g[mu] * sAfter * g[nu] + g[nu] * sBefore * g[mu];
  const Spinor beam = beamSpinor(e.k, lambda);
  const auto eps = polarisations(e.q2);

  // The target: chi along the spin, (cos(theta/2), e^{i phi} sin(theta/2)).
  const double spinTheta = std::acos(std::clamp(spin[2], -1.0, 1.0));
  const double spinPhi = std::atan2(spin[1], spin[0]);
  const double root2m = std::sqrt(2.0 * m);
  // The lower components are 0 because the target is at rest. Spin (0, 0, 1) gives (sqrt(2m), 0,
  // 0, 0), the same as diracSpinor with s = 0; spin (1, 0, 0) gives sqrt(m) in both upper
  // components.
  const Spinor u1{root2m * std::cos(0.5 * spinTheta), root2m * std::polar(1.0, spinPhi) * std::sin(0.5 * spinTheta),
                  0.0, 0.0};

  SpinSums sums{0.0, 0.0, 0.0};
  for (int s2 = 0; s2 < 2; ++s2) {
    const Spinor u2 = diracSpinor(e.p2, m, s2);
    const Complex vn = sandwich(u2, nSlash, u1);
    const Complex tn = sandwich(u2, tensorN, u1);
    const Complex an = sandwich(u2, axialN, u1);
    const Complex ps = sandwich(u2, g5, u1);
    const Complex vectorPart = 0.5 * (G.H * vn + G.E * tn);
    const Complex axialPart = -0.125 * (G.Ht * an + G.Et * pseudoscalarFactor * ps);
    // A_b = eps2*(b)_mu T_A^{mu nu} eps1(b)_nu.
    std::array<Complex, 2> A{};
    for (int b = 0; b < 2; ++b) {
      const ComplexVector e2 = conjugate(eps2[b]);
      for (int mu = 0; mu < 4; ++mu)
        for (int nu = 0; nu < 4; ++nu)
          A[b] += kMetric[mu] * e2[mu] * (gPerp[mu][nu] * vectorPart + axial[mu][nu] * axialPart) * kMetric[nu] *
                  eps1[b][nu];
    }
    std::array<Complex, 4> current{};
    for (int r = 0; r < 4; ++r) current[r] = sandwich(u2, vertex[r], u1);
    for (int sOut = 0; sOut < 2; ++sOut) {
      const Spinor uOut = diracSpinor(e.kPrime, 0.0, sOut);
      ComplexVector leptonCurrent{};
      Tensor leptonBh{};
      for (int nu = 0; nu < 4; ++nu) {
        leptonCurrent[nu] = sandwich(uOut, g[nu], beam);
        for (int mu = 0; mu < 4; ++mu) leptonBh[mu][nu] = sandwich(uOut, lepton[mu][nu], beam);
      }
      for (const FourVector& polarisation : eps) {
        const ComplexVector pol{polarisation[0], polarisation[1], polarisation[2], polarisation[3]};
        Complex bh = 0.0, vcs = 0.0;
        for (int mu = 0; mu < 4; ++mu)
          for (int nu = 0; nu < 4; ++nu) bh += kMetric[mu] * pol[mu] * leptonBh[mu][nu] * kMetric[nu] * current[nu];
        // Puts the tensor back together from its two kept amplitudes. Each helicity vector enters
        // once plain and once conjugated, counting those in A, so its phase drops out. The minus
        // signs of the two completeness sums cancel, which keeps the sign of vcs relative to bh as
        // in spinSums.
        for (int b = 0; b < 2; ++b) vcs += cdot(pol, eps2[b]) * A[b] * cdot(conjugate(eps1[b]), leptonCurrent);
        bh /= t;
        vcs /= Q2;
        sums.bh += std::norm(bh);
        sums.dvcs += std::norm(vcs);
        sums.interference += 2.0 * (std::conj(bh) * vcs).real();
      }
    }
  }
  // No factor 1/2, as the target spin is not summed; averaging the results for two opposite spins
  // gives the normalisation of spinSums.
  return sums;
}

}  // namespace oracle
