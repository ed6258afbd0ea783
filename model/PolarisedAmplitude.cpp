#include "PolarisedAmplitude.h"

#include "PhysicsConstants.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tostrel {
namespace {

using Complex = std::complex<double>;
constexpr Complex kI{0.0, 1.0};
constexpr double kInvSqrt2 = 1.0 / std::numbers::sqrt2;
constexpr double kM = kProtonMass;

// A 2x2 complex matrix [[a, b], [c, d]]: an operator on two-component spinors.
struct Mat2 {
  Complex a, b, c, d;
};

Mat2 operator+(const Mat2& x, const Mat2& y) { return {x.a + y.a, x.b + y.b, x.c + y.c, x.d + y.d}; }
Mat2 operator-(const Mat2& x, const Mat2& y) { return {x.a - y.a, x.b - y.b, x.c - y.c, x.d - y.d}; }
Mat2 operator*(Complex s, const Mat2& x) { return {s * x.a, s * x.b, s * x.c, s * x.d}; }
Mat2 operator*(const Mat2& x, const Mat2& y) {
  return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c, x.c * y.b + x.d * y.d};
}
Mat2 adjoint(const Mat2& x) { return {std::conj(x.a), std::conj(x.c), std::conj(x.b), std::conj(x.d)}; }
Mat2 scalar(Complex s) { return {s, 0.0, 0.0, s}; }
// sigma . v for a (complex) three-vector v.
Mat2 pauli(Complex x, Complex y, Complex z) { return {z, x - kI * y, x + kI * y, -z}; }

// A four-vector with complex components (polarisation vectors), upper index.
struct ComplexVector {
  Complex e, x, y, z;
};

ComplexVector complexOf(const FourVector& v) { return {v.e, v.x, v.y, v.z}; }

// Minkowski products, metric (+, -, -, -), no complex conjugation.
Complex dot(const ComplexVector& a, const ComplexVector& b) { return a.e * b.e - a.x * b.x - a.y * b.y - a.z * b.z; }
double dot(const FourVector& a, const FourVector& b) { return a.e * b.e - a.x * b.x - a.y * b.y - a.z * b.z; }

// The Levi-Civita contraction eps^{abcd} a_a b_b c_c d_d, eps^{0123} = +1: the
// determinant of the lower components.
Complex levi(const ComplexVector& a, const ComplexVector& b, const ComplexVector& c, const ComplexVector& d) {
  const std::array<std::array<Complex, 4>, 4> m{{{a.e, -a.x, -a.y, -a.z},
                                                 {b.e, -b.x, -b.y, -b.z},
                                                 {c.e, -c.x, -c.y, -c.z},
                                                 {d.e, -d.x, -d.y, -d.z}}};
  // Expansion in 2x2 minors of the first two rows.
  auto minor = [&](int r, int i, int j) { return m[r][i] * m[r + 1][j] - m[r][j] * m[r + 1][i]; };
  return minor(0, 0, 1) * minor(2, 2, 3) - minor(0, 0, 2) * minor(2, 1, 3) + minor(0, 0, 3) * minor(2, 1, 2) +
         minor(0, 1, 2) * minor(2, 0, 3) - minor(0, 1, 3) * minor(2, 0, 2) + minor(0, 2, 3) * minor(2, 0, 1);
}

// The Weyl blocks of a-slash for a massless spinor of chirality c: c = +1
// (right-handed) sigma(a) = a^0 - a.sigma, c = -1 sigmaBar(a) = a^0 + a.sigma.
Mat2 weylSlash(const ComplexVector& a, double c) { return scalar(a.e) - c * pauli(a.x, a.y, a.z); }

// u sigma^nu v for a row u and a column v (nu = 0..3, upper index), with
// sigma^nu = (1, c sigma): c = +1 for sigma, -1 for sigmaBar.
std::array<Complex, 4> current(const std::array<Complex, 2>& u, const std::array<Complex, 2>& v, double c) {
  return {u[0] * v[0] + u[1] * v[1], c * (u[0] * v[1] + u[1] * v[0]), c * kI * (u[1] * v[0] - u[0] * v[1]),
          c * (u[0] * v[0] - u[1] * v[1])};
}

std::array<Complex, 2> rowTimes(const std::array<double, 2>& u, const Mat2& m) {
  return {u[0] * m.a + u[1] * m.c, u[0] * m.b + u[1] * m.d};
}
std::array<Complex, 2> timesColumn(const Mat2& m, const std::array<double, 2>& v) {
  return {m.a * v[0] + m.b * v[1], m.c * v[0] + m.d * v[1]};
}
std::array<Complex, 2> complexOf(const std::array<double, 2>& v) { return {v[0], v[1]}; }

// The two-component spinor of helicity lambda along the direction at polar
// angle theta in the x-z plane (cos, sin given): sigma.n xi = lambda xi.
// The half angle from the better-conditioned of its cosine and sine.
std::array<double, 2> helicitySpinor(double cosTheta, double sinTheta, int lambda) {
  double c, s;
  if (cosTheta >= 0.0) {
    c = std::sqrt(0.5 * (1.0 + cosTheta));
    s = sinTheta / (2.0 * c);
  } else {
    s = std::sqrt(0.5 * (1.0 - cosTheta));
    c = sinTheta / (2.0 * s);
  }
  return lambda > 0 ? std::array<double, 2>{c, s} : std::array<double, 2>{-s, c};
}

// Re Tr[X] / 2 and Re Tr[X sigma_i] / 2 (i = x, y, z) of a spin-space matrix.
double halfTrace(const Mat2& x) { return 0.5 * (x.a.real() + x.d.real()); }
std::array<double, 3> halfPauliTraces(const Mat2& x) {
  return {0.5 * (x.b.real() + x.c.real()), 0.5 * (x.c.imag() - x.b.imag()), 0.5 * (x.a.real() - x.d.real())};
}

// Photon helicities b = +1, -1 (index 0, 1).
constexpr std::array<int, 2> kHelicities{1, -1};

}  // namespace

AzimuthalEvent azimuthalEvent(const BmkKinematics& kin, double phi) {
  const double e = kin.beamEnergy;
  const double nu = kin.y * e;
  const double q = nu * kin.sqrtOnePlusEps2;  // |q1|
  const double rho = kin.sqrtOnePlusEps2;
  // The beam's angle to q1 (Diehl, Sapeta, hep-ph/0503023).
  const double cosBeam = (1.0 + 0.5 * kin.eps2 * kin.y) / rho;
  const double sinBeam = std::sqrt(kin.eps2 * kin.ly) / rho;
  // The real photon's polar angle about q1, from energy conservation at the proton vertex.
  const double omega = nu + kin.t / (2.0 * kM);
  AzimuthalEvent ev{};
  ev.cosPhoton = std::min(1.0, (nu + (kin.Q2 + kin.t) / (2.0 * omega)) / q);
  ev.sinPhoton = std::sqrt(std::max(0.0, 1.0 - ev.cosPhoton * ev.cosPhoton));
  // One sine and cosine of phi/2 give cos phi, sin phi and the digit-keeping P1.
  const double h = std::sin(0.5 * phi), g = std::cos(0.5 * phi);
  ev.cosPhi = 1.0 - 2.0 * h * h;
  ev.sinPhi = 2.0 * h * g;
  ev.p1 = p1AtSinHalf2(kin, h * h);
  ev.p2 = kin.s - ev.p1;
  PhotonFrameMomenta& m = ev.m;
  m.k = {e, e * sinBeam, 0.0, e * cosBeam};
  m.q1 = {nu, 0.0, 0.0, q};
  m.kp = {e - nu, m.k.x, 0.0, m.k.z - q};
  const double transverse = omega * ev.sinPhoton;
  m.q2 = {omega, transverse * ev.cosPhi, transverse * ev.sinPhi, omega * ev.cosPhoton};
  m.p2 = {nu + kM - omega, -m.q2.x, -m.q2.y, q - m.q2.z};
  return ev;
}

PhotonFrameMomenta photonFrameMomenta(const BmkKinematics& kin, double phi) { return azimuthalEvent(kin, phi).m; }

// The recoil side of one azimuth: the Bethe-Heitler hadron current, the
// Compton amplitudes per photon helicity, the real photon's polarisations.
struct PolarisedAmplitude::Recoil {
  std::array<Mat2, 4> J;              // J^nu, upper index
  std::array<Mat2, 2> compton;        // h(A_b), A_b = eps2*(b) T_A eps1(b)
  std::array<ComplexVector, 2> eps2Star;
};

PolarisedAmplitude::PolarisedAmplitude(const BmkKinematics& kin, const DiracPauli& ff, const ComptonFormFactors& f)
    : fKin(kin), fFf(ff) {
  const AzimuthalEvent atZero = azimuthalEvent(kin, 0.0);
  const PhotonFrameMomenta& m = atZero.m;
  // The map of the helicity-conserving CFFs onto the handbag of the photons'
  // frame (Braun, Manashov, Mueller, Pirnay, arXiv:1401.7621), with
  // kappa = (Q^2 - t + 2 xB t)/(sqrt(1 + eps^2)(Q^2 + t)) - 1.
  const double kappa = (kin.Q2 - kin.t + 2.0 * kin.xB * kin.t) / (kin.sqrtOnePlusEps2 * (kin.Q2 + kin.t)) - 1.0;
  const double inverseC = 1.0 / (1.0 + 0.5 * kappa);
  const Complex etildeA = (f.Et - 4.0 * kM * kM / kin.Q2 * f.Ht) / (1.0 + kin.tOverQ2);
  fG = {inverseC * f.H, inverseC * f.E, inverseC * f.Ht, inverseC * etildeA};
  const double e2 = m.p2.e;  // independent of phi
  fNa = std::sqrt(2.0 * kM * (e2 + kM));
  fNb = std::sqrt(2.0 * kM / (e2 + kM));
  const double q1q2 = dot(m.q1, m.q2);
  fPbarQ2 = kM * m.q2.e + 0.5 * q1q2;
  fPlusQ2 = kin.Q2 / (2.0 * q1q2);

  fLeptonNorm = 2.0 * std::sqrt(m.k.e * m.kp.e);
  for (int l = 0; l < 2; ++l) {
    const int lambda = kHelicities[l];
    fXi[l] = helicitySpinor(m.k.z / m.k.e, m.k.x / m.k.e, lambda);
    fXiPrime[l] = helicitySpinor(m.kp.z / m.kp.e, m.kp.x / m.kp.e, lambda);
    // ubar(k') gamma^nu u(k) = 2 sqrt(E E') xi'^T sigma^nu xi (sigmaBar for lambda = -1).
    const std::array<Complex, 4> L = current(complexOf(fXiPrime[l]), complexOf(fXi[l]), lambda);
    for (int b = 0; b < 2; ++b)
      // eps1*(b) . L, eps1(b) = (0, -b, -i, 0)/sqrt 2.
      fPhotonCurrent[l][b] = fLeptonNorm * kInvSqrt2 * (static_cast<double>(kHelicities[b]) * L[1] - kI * L[2]);
  }

  // The recoil at phi = 0, for every azimuth (interferenceSpin) and DVCS squared.
  const Recoil r = recoilAt(atZero);
  const double invT = 1.0 / kin.t;
  const double invQ2 = 1.0 / kin.Q2;
  for (int b = 0; b < 2; ++b) {
    for (int nu = 0; nu < 4; ++nu) {
      // Tr[X sigma_j] for X = J^nu+ h(A_b).
      const Mat2 x = adjoint(r.J[nu]) * r.compton[b];
      const std::array<Complex, 3> traces{x.b + x.c, kI * (x.b - x.c), x.a - x.d};
      const double metric = nu == 0 ? invT : -invT;
      for (int l = 0; l < 2; ++l)
        for (int j = 0; j < 3; ++j) fU[l][b][nu][j] = (metric * -invQ2) * fPhotonCurrent[l][b] * traces[j];
    }
  }
  for (int l = 0; l < 2; ++l) {
    Mat2 dvcsSq{};
    for (int b = 0; b < 2; ++b) {
      const Mat2 vcs = (-invQ2 * fPhotonCurrent[l][b]) * r.compton[b];
      dvcsSq = dvcsSq + adjoint(vcs) * vcs;
    }
    const std::array<double, 3> spin = halfPauliTraces(dvcsSq);
    fDvcsAtZero[l] = {halfTrace(dvcsSq), spin[0], spin[1], spin[2]};
  }
}


PolarisedAmplitude::Recoil PolarisedAmplitude::recoilAt(const AzimuthalEvent& ev) const {
  const PhotonFrameMomenta& m = ev.m;
  const double cosPhi = ev.cosPhi, sinPhi = ev.sinPhi;
  const double sinPhoton = ev.sinPhoton, cosPhoton = ev.cosPhoton;
  const FourVector delta{m.p2.e - kM, m.p2.x, m.p2.y, m.p2.z};  // P2 - P1 = q1 - q2
  const FourVector pSum{m.p2.e + kM, m.p2.x, m.p2.y, m.p2.z};  // P1 + P2

  // The recoil side in spin space: h(Gamma)_{s2 s1} = ubar(P2, s2) Gamma u(P1, s1)
  // for u(P1) = sqrt(2M)(chi, 0) at rest and the Dirac-representation
  // u(P2) = (sqrt(E2 + M) chi', sigma.p2 chi'/sqrt(E2 + M)): in the 2x2
  // blocks of Gamma, h = N_a Gamma_11 - N_b (sigma.p2) Gamma_21.
  const Mat2 sp2 = pauli(m.p2.x, m.p2.y, m.p2.z);
  auto hadron = [&](const Mat2& upperLeft, const Mat2& lowerLeft) {
    return Complex(fNa) * upperLeft - Complex(fNb) * (sp2 * lowerLeft);
  };
  Recoil r;
  // Bethe-Heitler current J^nu = (F1 + F2) ubar gamma^nu u - F2/(2M) P^nu ubar u (Gordon).
  const double gm = fFf.F1 + fFf.F2;
  const double pauliWeight = fFf.F2 / (2.0 * kM);
  r.J = {scalar(fNa * (gm - pauliWeight * pSum.e)),
         Complex(gm * fNb) * (sp2 * pauli(1.0, 0.0, 0.0)) - scalar(fNa * pauliWeight * pSum.x),
         Complex(gm * fNb) * (sp2 * pauli(0.0, 1.0, 0.0)) - scalar(fNa * pauliWeight * pSum.y),
         Complex(gm * fNb) * (sp2 * pauli(0.0, 0.0, 1.0)) - scalar(fNa * pauliWeight * pSum.z)};

  // The handbag's Dirac structures, n = q2/(Pbar.q2).
  const double invPq = 1.0 / fPbarQ2;
  const FourVector n{m.q2.e * invPq, m.q2.x * invPq, m.q2.y * invPq, m.q2.z * invPq};
  const Mat2 sn = pauli(n.x, n.y, n.z);
  const Mat2 sd = pauli(delta.x, delta.y, delta.z);
  const double nDelta = dot(n, delta);
  const Mat2 hN = hadron(scalar(n.e), sn);  // n-slash
  const Mat2 hNDelta = hadron(scalar(n.e * delta.e) - sn * sd, Complex(delta.e) * sn - Complex(n.e) * sd) -
                       scalar(nDelta * fNa);  // n-slash Delta-slash - n.Delta
  const Mat2 hN5 = hadron(Complex(-1.0) * sn, scalar(-n.e));  // n-slash gamma5
  const Mat2 h5 = Complex(-fNb) * sp2;                        // gamma5
  // T_A = g_perp/2 [H n-slash + E i sigma(n, Delta)/2M] - A/8 [Ht n-slash g5 + Et' (Delta.n)/2M g5],
  // with i sigma^{ab} n_a Delta_b = -(n-slash Delta-slash - n.Delta).
  const Mat2 vector = Complex(0.5) * fG[0] * hN - (0.5 * fG[1] / (2.0 * kM)) * hNDelta;
  const Mat2 axial = Complex(-0.125) * fG[2] * hN5 - (0.125 * nDelta / (2.0 * kM)) * fG[3] * h5;

  // p = light-like combination of q1, q2 with p.n = 1.
  const double pn = dot(m.q1, n);
  const ComplexVector pl{(m.q1.e + fPlusQ2 * m.q2.e) / pn, (m.q1.x + fPlusQ2 * m.q2.x) / pn,
                         (m.q1.y + fPlusQ2 * m.q2.y) / pn, (m.q1.z + fPlusQ2 * m.q2.z) / pn};
  const ComplexVector nc = complexOf(n);
  // The photons' polarisation vectors: real photon about its direction
  // (polar and azimuthal unit vectors e_theta, e_phi), virtual about z.
  const std::array<double, 3> eTheta{cosPhoton * cosPhi, cosPhoton * sinPhi, -sinPhoton};
  const std::array<double, 3> ePhi{-sinPhi, cosPhi, 0.0};
  for (int b = 0; b < 2; ++b) {
    const double hb = kHelicities[b];
    auto e2 = [&](int i) { return kInvSqrt2 * (-hb * eTheta[i] + kI * ePhi[i]); };  // conjugated
    r.eps2Star[b] = {0.0, e2(0), e2(1), e2(2)};
    const ComplexVector eps1{0.0, -hb * kInvSqrt2, Complex(0.0, -kInvSqrt2), 0.0};
    const Complex transverse = dot(r.eps2Star[b], eps1) - dot(r.eps2Star[b], pl) * dot(nc, eps1);
    const Complex epsilonTrace = Complex(0.0, -4.0) * levi(pl, r.eps2Star[b], nc, eps1);  // Tr[eps2* n eps1 g5 p]
    r.compton[b] = transverse * vector + epsilonTrace * axial;
  }
  return r;
}

namespace {

// The Bethe-Heitler lepton current V^nu (upper index) of chirality c for the
// real photon's conjugate polarisation eps2Star:
// ubar(k') [eps2*-slash (k' + q2)-slash gamma^nu/(k' + q2)^2 + gamma^nu (k - q2)-slash eps2*-slash/(k - q2)^2] u(k),
// from the two-component spinors xi (k) and xiPrime (k') of norm 2 sqrt(E E').
std::array<Complex, 4> leptonCurrent(const std::array<double, 2>& xiPrime, const std::array<double, 2>& xi, double norm,
                                     const ComplexVector& eps2Star, const ComplexVector& kq, const ComplexVector& kmq,
                                     double invD2, double invD1, double c) {
  const Mat2 eSlash = weylSlash(eps2Star, c);
  const std::array<Complex, 2> row = rowTimes(xiPrime, eSlash * weylSlash(kq, -c));
  const std::array<Complex, 2> column = timesColumn(weylSlash(kmq, -c) * eSlash, xi);
  const std::array<Complex, 4> first = current(row, complexOf(xi), c);
  const std::array<Complex, 4> second = current(complexOf(xiPrime), column, c);
  std::array<Complex, 4> v{};
  for (int nu = 0; nu < 4; ++nu) v[nu] = norm * (first[nu] * invD2 + second[nu] * invD1);
  return v;
}

// k' + q2 and k - q2 of an event, and the inverse propagators 1/(k' + q2)^2,
// 1/(k - q2)^2 from the digit-keeping P1 of BmkKinematics.
struct LeptonPropagators {
  ComplexVector kq, kmq;
  double invD2, invD1;
};
LeptonPropagators leptonPropagators(const BmkKinematics& kin, const AzimuthalEvent& ev) {
  const PhotonFrameMomenta& m = ev.m;
  return {complexOf(FourVector{m.kp.e + m.q2.e, m.kp.x + m.q2.x, m.kp.y + m.q2.y, m.kp.z + m.q2.z}),
          complexOf(FourVector{m.k.e - m.q2.e, m.k.x - m.q2.x, m.k.y - m.q2.y, m.k.z - m.q2.z}),
          1.0 / (kin.Q2 * ev.p2), 1.0 / (kin.Q2 * ev.p1)};
}

}  // namespace

std::array<AmplitudeSums, 2> PolarisedAmplitude::sums(const AzimuthalEvent& ev) const {
  const Recoil r = recoilAt(ev);
  const LeptonPropagators lp = leptonPropagators(fKin, ev);
  const double invT = 1.0 / fKin.t;
  const double invQ2 = 1.0 / fKin.Q2;
  std::array<AmplitudeSums, 2> out{};
  for (int l = 0; l < 2; ++l) {
    const double c = kHelicities[l];  // chirality of the massless electron = its helicity
    Mat2 bhSq{}, dvcsSq{}, cross{};
    for (int b = 0; b < 2; ++b) {
      const std::array<Complex, 4> V =
          leptonCurrent(fXiPrime[l], fXi[l], fLeptonNorm, r.eps2Star[b], lp.kq, lp.kmq, lp.invD2, lp.invD1, c);
      const Mat2 bh = (invT * V[0]) * r.J[0] - (invT * V[1]) * r.J[1] - (invT * V[2]) * r.J[2] - (invT * V[3]) * r.J[3];
      // eps2*(b) . eps2(b') = -delta_bb'.
      const Mat2 vcs = (-invQ2 * fPhotonCurrent[l][b]) * r.compton[b];
      const Mat2 bhDagger = adjoint(bh);
      bhSq = bhSq + bhDagger * bh;
      dvcsSq = dvcsSq + adjoint(vcs) * vcs;
      cross = cross + bhDagger * vcs;
    }
    AmplitudeSums& s = out[l];
    s.bh = halfTrace(bhSq);
    s.bhSpin = halfPauliTraces(bhSq);
    s.dvcs = halfTrace(dvcsSq);
    s.dvcsSpin = halfPauliTraces(dvcsSq);
    // 2 Re Tr[M_BH^+ M_VCS rho], rho = (1 + sigma.S)/2.
    s.interference = 2.0 * halfTrace(cross);
    const std::array<double, 3> spin = halfPauliTraces(cross);
    s.interferenceSpin = {2.0 * spin[0], 2.0 * spin[1], 2.0 * spin[2]};
  }
  return out;
}

std::array<std::array<double, 3>, 2> PolarisedAmplitude::interferenceSpin(const AzimuthalEvent& ev) const {
  const LeptonPropagators lp = leptonPropagators(fKin, ev);
  const double cosPhi = ev.cosPhi, sinPhi = ev.sinPhi;
  const double sinPhoton = ev.sinPhoton, cosPhoton = ev.cosPhoton;
  // The real photon's polarisations at phi.
  const std::array<double, 3> eTheta{cosPhoton * cosPhi, cosPhoton * sinPhi, -sinPhoton};
  const std::array<double, 3> ePhi{-sinPhi, cosPhi, 0.0};
  std::array<std::array<double, 3>, 2> out{};
  for (int l = 0; l < 2; ++l) {
    const double c = kHelicities[l];
    std::array<double, 3> y{};
    for (int b = 0; b < 2; ++b) {
      const double hb = kHelicities[b];
      auto e2 = [&](int i) { return kInvSqrt2 * (-hb * eTheta[i] + kI * ePhi[i]); };
      const ComplexVector eps2Star{0.0, e2(0), e2(1), e2(2)};
      std::array<Complex, 4> v =
          leptonCurrent(fXiPrime[l], fXi[l], fLeptonNorm, eps2Star, lp.kq, lp.kmq, lp.invD2, lp.invD1, c);
      // The lepton current turned back by -phi, against the recoil at phi = 0.
      const Complex vx = cosPhi * v[1] + sinPhi * v[2];
      const Complex vy = cosPhi * v[2] - sinPhi * v[1];
      v[1] = vx;
      v[2] = vy;
      const Complex phase{cosPhi, hb * sinPhi};  // exp(i b phi)
      for (int j = 0; j < 3; ++j) {
        Complex z = 0.0;
        for (int nu = 0; nu < 4; ++nu) z += std::conj(v[nu]) * fU[l][b][nu][j];
        y[j] += (phase * z).real();
      }
    }
    // Back to the frame at phi: the spin matrices turned by phi.
    out[l] = {cosPhi * y[0] - sinPhi * y[1], sinPhi * y[0] + cosPhi * y[1], y[2]};
  }
  return out;
}

}  // namespace tostrel
