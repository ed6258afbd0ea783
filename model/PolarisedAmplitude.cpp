#include "PolarisedAmplitude.h"

#include "PhysicsConstants.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace tostrel {
namespace {

// Complex arithmetic on PlainComplex. std::complex's product checks its
// result for NaN and may call a library routine (C99 Annex G); with the
// hundreds of products of one call that cost about a quarter of the time
// (measured, -O2). For finite operands both give the same bits.
using Complex = PlainComplex;
constexpr Complex kI{0.0, 1.0};
constexpr Complex cx(double re, double im = 0.0) { return {re, im}; }
Complex cx(std::complex<double> z) { return {z.real(), z.imag()}; }
constexpr Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
constexpr Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
constexpr Complex operator*(Complex a, Complex b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
constexpr Complex operator*(double s, Complex a) { return {s * a.re, s * a.im}; }
constexpr Complex operator*(Complex a, double s) { return {a.re * s, a.im * s}; }
constexpr Complex conj(Complex a) { return {a.re, -a.im}; }
constexpr double norm(Complex a) { return a.re * a.re + a.im * a.im; }
constexpr double kInvSqrt2 = 1.0 / std::numbers::sqrt2;
constexpr double kM = kProtonMass;

// A 2x2 complex matrix [[a, b], [c, d]]: an operator on two-component spinors.
struct Mat2 {
  Complex a, b, c, d;
};

Mat2 operator+(const Mat2& x, const Mat2& y) { return {x.a + y.a, x.b + y.b, x.c + y.c, x.d + y.d}; }
Mat2 operator-(const Mat2& x, const Mat2& y) { return {x.a - y.a, x.b - y.b, x.c - y.c, x.d - y.d}; }
Mat2 operator*(Complex s, const Mat2& x) { return {s * x.a, s * x.b, s * x.c, s * x.d}; }
Mat2 operator*(double s, const Mat2& x) { return {s * x.a, s * x.b, s * x.c, s * x.d}; }
Mat2 operator*(const Mat2& x, const Mat2& y) {
  return {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c, x.c * y.b + x.d * y.d};
}
Mat2 adjoint(const Mat2& x) { return {conj(x.a), conj(x.c), conj(x.b), conj(x.d)}; }
Mat2 scalar(Complex s) { return {s, {}, {}, s}; }
Mat2 scalar(double s) { return scalar(cx(s)); }
// sigma . v for a (complex) three-vector v.
Mat2 pauli(Complex x, Complex y, Complex z) { return {z, x - kI * y, x + kI * y, cx(0.0) - z}; }
Mat2 pauli(double x, double y, double z) { return {cx(z), cx(x, -y), cx(x, y), cx(-z)}; }

// (sigma.a)(sigma.b) = a.b + i (a x b).sigma for the real space parts of a, b.
Mat2 pauliProduct(const FourVector& a, const FourVector& b) {
  const double ab = a.x * b.x + a.y * b.y + a.z * b.z;
  const double crossX = a.y * b.z - a.z * b.y, crossY = a.z * b.x - a.x * b.z, crossZ = a.x * b.y - a.y * b.x;
  return {{ab, crossZ}, {crossY, crossX}, {-crossY, crossX}, {ab, -crossZ}};
}

// A four-vector with complex components (polarisation vectors), upper index.
struct ComplexVector {
  Complex e, x, y, z;
};

ComplexVector complexOf(const FourVector& v) { return {cx(v.e), cx(v.x), cx(v.y), cx(v.z)}; }

// Minkowski products, metric (+, -, -, -), no complex conjugation.
Complex dot(const ComplexVector& a, const ComplexVector& b) { return a.e * b.e - a.x * b.x - a.y * b.y - a.z * b.z; }
Complex dot(const ComplexVector& a, const FourVector& b) { return b.e * a.e - b.x * a.x - b.y * a.y - b.z * a.z; }
double dot(const FourVector& a, const FourVector& b) { return a.e * b.e - a.x * b.x - a.y * b.y - a.z * b.z; }

// The Levi-Civita contraction eps^{abcd} a_a c_b b_c d_d (eps^{0123} = +1) of
// two real four-vectors a, b and two complex ones c, d without time
// components: w.(c x d) with w = a^0 b - b^0 a (three-vectors).
Complex leviOfTransverse(const FourVector& a, const FourVector& b, const ComplexVector& c, const ComplexVector& d) {
  const double wx = a.e * b.x - b.e * a.x, wy = a.e * b.y - b.e * a.y, wz = a.e * b.z - b.e * a.z;
  return wx * (c.y * d.z - c.z * d.y) + wy * (c.z * d.x - c.x * d.z) + wz * (c.x * d.y - c.y * d.x);
}

// The Weyl blocks of a-slash for a massless spinor of chirality c: c = +1
// (right-handed) sigma(a) = a^0 - a.sigma, c = -1 sigmaBar(a) = a^0 + a.sigma.
Mat2 weylSlash(const ComplexVector& a, double c) { return scalar(a.e) - c * pauli(a.x, a.y, a.z); }

// u sigma^nu v for a row u and a column v (nu = 0..3, upper index), with
// sigma^nu = (1, c sigma): c = +1 for sigma, -1 for sigmaBar.
std::array<Complex, 4> current(const std::array<Complex, 2>& u, const std::array<Complex, 2>& v, double c) {
  return {u[0] * v[0] + u[1] * v[1], c * (u[0] * v[1] + u[1] * v[0]), c * (kI * (u[1] * v[0] - u[0] * v[1])),
          c * (u[0] * v[0] - u[1] * v[1])};
}

std::array<Complex, 2> rowTimes(const std::array<double, 2>& u, const Mat2& m) {
  return {u[0] * m.a + u[1] * m.c, u[0] * m.b + u[1] * m.d};
}
std::array<Complex, 2> timesColumn(const Mat2& m, const std::array<double, 2>& v) {
  return {v[0] * m.a + v[1] * m.b, v[0] * m.c + v[1] * m.d};
}
std::array<Complex, 2> complexOf(const std::array<double, 2>& v) { return {cx(v[0]), cx(v[1])}; }

// The two-component spinor of helicity +1 along the direction at polar angle
// theta in the x-z plane (cos, sin given): sigma.n xi = xi, (cos, sin) of
// theta/2, from the better-conditioned of the half angle's cosine and sine.
std::array<double, 2> helicitySpinor(double cosTheta, double sinTheta) {
  double c, s;
  if (cosTheta >= 0.0) {
    c = std::sqrt(0.5 * (1.0 + cosTheta));
    s = sinTheta / (2.0 * c);
  } else {
    s = std::sqrt(0.5 * (1.0 - cosTheta));
    c = sinTheta / (2.0 * s);
  }
  return {c, s};
}

// Re Tr[X] / 2 and Re Tr[X sigma_i] / 2 (i = x, y, z) of a spin-space matrix.
double halfTrace(const Mat2& x) { return 0.5 * (x.a.re + x.d.re); }
std::array<double, 3> halfPauliTraces(const Mat2& x) {
  return {0.5 * (x.b.re + x.c.re), 0.5 * (x.c.im - x.b.im), 0.5 * (x.a.re - x.d.re)};
}

// Photon helicities b = +1, -1 (index 0, 1).
constexpr std::array<int, 2> kHelicities{1, -1};

}  // namespace

BeamPhotonAngle beamPhotonAngle(const BmkKinematics& kin) {
  const double rho = kin.sqrtOnePlusEps2;
  return {(1.0 + 0.5 * kin.eps2 * kin.y) / rho, std::sqrt(kin.eps2 * kin.ly) / rho};
}

EventFrame eventFrame(const BmkKinematics& kin) {
  EventFrame f{};
  f.nu = kin.y * kin.beamEnergy;
  f.q = f.nu * kin.sqrtOnePlusEps2;
  const BeamPhotonAngle beam = beamPhotonAngle(kin);
  f.cosBeam = beam.cos;
  f.sinBeam = beam.sin;
  // The real photon's polar angle about q1, from energy conservation at the proton vertex.
  f.omega = f.nu + kin.t / (2.0 * kM);
  f.cosPhoton = std::min(1.0, (f.nu + (kin.Q2 + kin.t) / (2.0 * f.omega)) / f.q);
  f.sinPhoton = std::sqrt(std::max(0.0, 1.0 - f.cosPhoton * f.cosPhoton));
  return f;
}

AzimuthalEvent azimuthalEvent(const BmkKinematics& kin, const EventFrame& f, double phi) {
  AzimuthalEvent ev{};
  ev.cosPhoton = f.cosPhoton;
  ev.sinPhoton = f.sinPhoton;
  // One sine and cosine of phi/2 give cos phi, sin phi and the digit-keeping P1.
  const double h = std::sin(0.5 * phi), g = std::cos(0.5 * phi);
  ev.cosPhi = 1.0 - 2.0 * h * h;
  ev.sinPhi = 2.0 * h * g;
  ev.p1 = p1AtSinHalf2(kin, h * h);
  ev.p2 = kin.s - ev.p1;
  PhotonFrameMomenta& m = ev.m;
  const double e = kin.beamEnergy;
  m.k = {e, e * f.sinBeam, 0.0, e * f.cosBeam};
  m.q1 = {f.nu, 0.0, 0.0, f.q};
  m.kp = {e - f.nu, m.k.x, 0.0, m.k.z - f.q};
  const double transverse = f.omega * f.sinPhoton;
  m.q2 = {f.omega, transverse * ev.cosPhi, transverse * ev.sinPhi, f.omega * f.cosPhoton};
  m.p2 = {f.nu + kM - f.omega, -m.q2.x, -m.q2.y, f.q - m.q2.z};
  return ev;
}

AzimuthalEvent azimuthalEvent(const BmkKinematics& kin, double phi) {
  return azimuthalEvent(kin, eventFrame(kin), phi);
}

// The recoil side of one azimuth: the Compton amplitudes per photon
// helicity, the real photon's polarisations.
struct PolarisedAmplitude::Recoil {
  std::array<Mat2, 2> compton;        // h(A_b), A_b = eps2*(b) T_A eps1(b)
  std::array<ComplexVector, 2> eps2Star;
};

PolarisedAmplitude::PolarisedAmplitude(const BmkKinematics& kin, const DiracPauli& ff, const ComptonFormFactors& f)
    : fKin(kin), fFrame(eventFrame(kin)), fFf(ff) {
  const AzimuthalEvent atZero = azimuthalEvent(kin, fFrame, 0.0);
  const PhotonFrameMomenta& m = atZero.m;
  // The map of the helicity-conserving CFFs onto the handbag of the photons'
  // frame (Braun, Manashov, Mueller, Pirnay, arXiv:1401.7621), with
  // kappa = (Q^2 - t + 2 xB t)/(sqrt(1 + eps^2)(Q^2 + t)) - 1.
  const double kappa = (kin.Q2 - kin.t + 2.0 * kin.xB * kin.t) / (kin.sqrtOnePlusEps2 * (kin.Q2 + kin.t)) - 1.0;
  const double inverseC = 1.0 / (1.0 + 0.5 * kappa);
  const std::complex<double> etildeA = (f.Et - 4.0 * kM * kM / kin.Q2 * f.Ht) / (1.0 + kin.tOverQ2);
  fG = {cx(inverseC * f.H), cx(inverseC * f.E), cx(inverseC * f.Ht), cx(inverseC * etildeA)};
  const double e2 = m.p2.e;  // independent of phi
  fNa = std::sqrt(2.0 * kM * (e2 + kM));
  fNb = std::sqrt(2.0 * kM / (e2 + kM));
  const double q1q2 = dot(m.q1, m.q2);
  fPbarQ2 = kM * m.q2.e + 0.5 * q1q2;
  fPlusQ2 = kin.Q2 / (2.0 * q1q2);

  fLeptonNorm = 2.0 * std::sqrt(m.k.e * m.kp.e);
  fXi[0] = helicitySpinor(m.k.z / m.k.e, m.k.x / m.k.e);
  fXiPrime[0] = helicitySpinor(m.kp.z / m.kp.e, m.kp.x / m.kp.e);
  // Helicity -1: (c, s) -> (-s, c).
  fXi[1] = {-fXi[0][1], fXi[0][0]};
  fXiPrime[1] = {-fXiPrime[0][1], fXiPrime[0][0]};
  for (int l = 0; l < 2; ++l) {
    const int lambda = kHelicities[l];
    // ubar(k') gamma^nu u(k) = 2 sqrt(E E') xi'^T sigma^nu xi (sigmaBar for lambda = -1).
    const std::array<Complex, 4> L = current(complexOf(fXiPrime[l]), complexOf(fXi[l]), lambda);
    for (int b = 0; b < 2; ++b)
      // eps1*(b) . L, eps1(b) = (0, -b, -i, 0)/sqrt 2.
      fPhotonCurrent[l][b] = (fLeptonNorm * kInvSqrt2) * (static_cast<double>(kHelicities[b]) * L[1] - kI * L[2]);
  }

}

PolarisedAmplitude::Recoil PolarisedAmplitude::recoilAt(const AzimuthalEvent& ev) const {
  const PhotonFrameMomenta& m = ev.m;
  const double cosPhi = ev.cosPhi, sinPhi = ev.sinPhi;
  const double sinPhoton = ev.sinPhoton, cosPhoton = ev.cosPhoton;
  const FourVector delta{m.p2.e - kM, m.p2.x, m.p2.y, m.p2.z};  // P2 - P1 = q1 - q2

  // The recoil side in spin space: h(Gamma)_{s2 s1} = ubar(P2, s2) Gamma u(P1, s1)
  // for u(P1) = sqrt(2M)(chi, 0) at rest and the Dirac-representation
  // u(P2) = (sqrt(E2 + M) chi', sigma.p2 chi'/sqrt(E2 + M)): in the 2x2
  // blocks of Gamma, h = N_a Gamma_11 - N_b (sigma.p2) Gamma_21 (so h(1) =
  // h(gamma^0) = N_a, h(gamma^i) = N_b (sigma.p2) sigma_i).
  const Mat2 sp2 = pauli(m.p2.x, m.p2.y, m.p2.z);
  Recoil r;

  // The handbag's Dirac structures, n = q2/(Pbar.q2); in blocks
  // n-slash = [[n0, -n.sigma], [n.sigma, -n0]], gamma5 = [[0, 1], [1, 0]].
  const double invPq = 1.0 / fPbarQ2;
  const FourVector n{m.q2.e * invPq, m.q2.x * invPq, m.q2.y * invPq, m.q2.z * invPq};
  const double nDelta = dot(n, delta);
  const Mat2 hN = scalar(fNa * n.e) - fNb * pauliProduct(m.p2, n);  // n-slash
  // n-slash Delta-slash - n.Delta: blocks 11 = n0 Delta0 - (n.sigma)(Delta.sigma), 21 = (Delta0 n - n0 Delta).sigma.
  const FourVector w{0.0, delta.e * n.x - n.e * delta.x, delta.e * n.y - n.e * delta.y, delta.e * n.z - n.e * delta.z};
  const Mat2 hNDelta = scalar(fNa * (n.e * delta.e - nDelta)) - fNa * pauliProduct(n, delta) - fNb * pauliProduct(m.p2, w);
  const Mat2 hN5 = (fNb * n.e) * sp2 - fNa * pauli(n.x, n.y, n.z);  // n-slash gamma5: 11 = -n.sigma, 21 = -n0
  const Mat2 h5 = -fNb * sp2;                                         // gamma5
  // T_A = g_perp/2 [H n-slash + E i sigma(n, Delta)/2M] - A/8 [Ht n-slash g5 + Et' (Delta.n)/2M g5],
  // with i sigma^{ab} n_a Delta_b = -(n-slash Delta-slash - n.Delta).
  const Mat2 vector = (0.5 * fG[0]) * hN - ((0.5 / (2.0 * kM)) * fG[1]) * hNDelta;
  const Mat2 axial = (-0.125 * fG[2]) * hN5 - ((0.125 * nDelta / (2.0 * kM)) * fG[3]) * h5;

  // p = light-like combination of q1, q2 with p.n = 1.
  const double pn = dot(m.q1, n);
  const FourVector pl{(m.q1.e + fPlusQ2 * m.q2.e) / pn, (m.q1.x + fPlusQ2 * m.q2.x) / pn,
                      (m.q1.y + fPlusQ2 * m.q2.y) / pn, (m.q1.z + fPlusQ2 * m.q2.z) / pn};
  // The photons' polarisation vectors: real photon about its direction
  // (polar and azimuthal unit vectors e_theta, e_phi), virtual about z.
  const std::array<double, 3> eTheta{cosPhoton * cosPhi, cosPhoton * sinPhi, -sinPhoton};
  const std::array<double, 3> ePhi{-sinPhi, cosPhi, 0.0};
  for (int b = 0; b < 2; ++b) {
    const double hb = kHelicities[b];
    auto e2 = [&](int i) { return cx(-hb * kInvSqrt2 * eTheta[i], kInvSqrt2 * ePhi[i]); };  // conjugated
    r.eps2Star[b] = {cx(0.0), e2(0), e2(1), e2(2)};
    const ComplexVector eps1{cx(0.0), cx(-hb * kInvSqrt2), cx(0.0, -kInvSqrt2), cx(0.0)};
    const Complex transverse = dot(r.eps2Star[b], eps1) - dot(r.eps2Star[b], pl) * dot(eps1, n);
    // Tr[eps2*-slash n-slash eps1-slash g5 p-slash] = -4i eps^{abcd} p_a eps2*_b n_c eps1_d.
    const Complex epsilonTrace = cx(0.0, -4.0) * leviOfTransverse(pl, n, r.eps2Star[b], eps1);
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
  // Bethe-Heitler current J^nu = (F1 + F2) ubar gamma^nu u - F2/(2M) P^nu ubar u (Gordon).
  const FourVector& p2 = ev.m.p2;
  const FourVector pSum{p2.e + kM, p2.x, p2.y, p2.z};  // P1 + P2
  const double gm = fFf.F1 + fFf.F2;
  const double pauliWeight = fFf.F2 / (2.0 * kM);
  constexpr FourVector ex{0.0, 1.0, 0.0, 0.0}, ey{0.0, 0.0, 1.0, 0.0}, ez{0.0, 0.0, 0.0, 1.0};
  const std::array<Mat2, 4> J{scalar(fNa * (gm - pauliWeight * pSum.e)),
                              (gm * fNb) * pauliProduct(p2, ex) - scalar(fNa * pauliWeight * pSum.x),
                              (gm * fNb) * pauliProduct(p2, ey) - scalar(fNa * pauliWeight * pSum.y),
                              (gm * fNb) * pauliProduct(p2, ez) - scalar(fNa * pauliWeight * pSum.z)};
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
      const Mat2 bh = (invT * V[0]) * J[0] - (invT * V[1]) * J[1] - (invT * V[2]) * J[2] - (invT * V[3]) * J[3];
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

PolarisedAmplitude::SpinParts PolarisedAmplitude::spinParts(const AzimuthalEvent& ev, bool dvcs) const {
  const Recoil r = recoilAt(ev);
  const LeptonPropagators lp = leptonPropagators(fKin, ev);
  const double invT = 1.0 / fKin.t;
  const double invQ2 = 1.0 / fKin.Q2;
  const FourVector& p2 = ev.m.p2;
  const FourVector pSum{p2.e + kM, p2.x, p2.y, p2.z};  // P1 + P2
  const double gm = fFf.F1 + fFf.F2;
  const double pauliWeight = fFf.F2 / (2.0 * kM);
  const double scalarWeight = fNa * (gm - pauliWeight * pSum.e);
  const double pWeight = fNa * pauliWeight;
  const double spinWeight = gm * fNb;
  // The Bethe-Heitler lepton currents of helicity +1, b = +1, -1.
  std::array<std::array<Complex, 4>, 2> right{};
  for (int b = 0; b < 2; ++b)
    right[b] = leptonCurrent(fXiPrime[0], fXi[0], fLeptonNorm, r.eps2Star[b], lp.kq, lp.kmq, lp.invD2, lp.invD1, 1.0);
  // h(A_b)^+ h(A_b), for DVCS squared.
  std::array<Mat2, 2> comptonSq{};
  if (dvcs)
    for (int b = 0; b < 2; ++b) comptonSq[b] = adjoint(r.compton[b]) * r.compton[b];
  SpinParts out{};
  for (int l = 0; l < 2; ++l) {
    Mat2 cross{}, dvcsSq{};
    for (int b = 0; b < 2; ++b) {
      std::array<Complex, 4> V = right[b];
      if (l == 1)
        for (int nu = 0; nu < 4; ++nu) V[nu] = cx(0.0) - conj(right[1 - b][nu]);
      // V_nu J^nu / t = [N_a (F1 + F2 - w P^0) V^0 + N_a w V.P] - (F1 + F2) N_b (sigma.p2)(sigma.V),
      // w = F2/(2M), (sigma.p2)(sigma.V) = p2.V + i (p2 x V).sigma.
      const Complex pv = p2.x * V[1] + p2.y * V[2] + p2.z * V[3];
      const Complex crossX = p2.y * V[3] - p2.z * V[2], crossY = p2.z * V[1] - p2.x * V[3],
                    crossZ = p2.x * V[2] - p2.y * V[1];
      const Complex diagonal = invT * (scalarWeight * V[0] + pWeight * (pSum.x * V[1] + pSum.y * V[2] + pSum.z * V[3]));
      const Mat2 bh = scalar(diagonal) - (invT * spinWeight) * (scalar(pv) + pauli(kI * crossX, kI * crossY, kI * crossZ));
      const Mat2 vcs = (-invQ2 * fPhotonCurrent[l][b]) * r.compton[b];
      cross = cross + adjoint(bh) * vcs;
      if (dvcs) dvcsSq = dvcsSq + (norm(fPhotonCurrent[l][b]) * invQ2 * invQ2) * comptonSq[b];
    }
    const std::array<double, 3> spin = halfPauliTraces(cross);
    out.interference[l] = {2.0 * spin[0], 2.0 * spin[1], 2.0 * spin[2]};
    if (dvcs) {
      const std::array<double, 3> d = halfPauliTraces(dvcsSq);
      out.dvcs[l] = {halfTrace(dvcsSq), d[0], d[1], d[2]};
    }
  }
  return out;
}

}  // namespace tostrel
