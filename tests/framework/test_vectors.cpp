/*
 * Checks rotations and boosts of the vector classes against hand-worked results and against
 * quantities that must not change, and checks that TROOT gives back its strings. Comparisons are
 * exact where a component must come through untouched, and use a tolerance where sines, cosines or
 * square roots round. Every test builds its own objects, so the order of the tests does not
 * matter.
 */
#include "TLorentzVector.h"
#include "TROOT.h"
#include "TVector3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
// Rotations and boosts of O(1) components: a few ulps.
constexpr double kTol = 4e-16;

TEST(TVector3, RotationSense) {
  const struct {
    const char* name;
    TVector3 start;
    char axis;
    double angle;
    TVector3 end;
  } cases[] = {
      {"+x about z by +pi/2 lands on +y", {1, 0, 0}, 'z', kPi / 2, {0, 1, 0}},
      {"+y about z by +pi/2 lands on -x", {0, 1, 0}, 'z', kPi / 2, {-1, 0, 0}},
      {"+z about y by +pi/2 lands on +x", {0, 0, 1}, 'y', kPi / 2, {1, 0, 0}},
      {"+x about y by +pi/2 lands on -z", {1, 0, 0}, 'y', kPi / 2, {0, 0, -1}},
      // Hand-worked: cos 30 deg = sqrt(3)/2, sin 30 deg = 1/2.
      {"(1,2,3) about z by pi/6", {1, 2, 3}, 'z', kPi / 6,
       {std::sqrt(3.0) / 2 - 1, 0.5 + std::sqrt(3.0), 3}},
      {"(1,2,3) about y by pi/6", {1, 2, 3}, 'y', kPi / 6,
       {std::sqrt(3.0) / 2 + 1.5, 2, 3 * std::sqrt(3.0) / 2 - 0.5}},
  };
  for (const auto& c : cases) {
    TVector3 v = c.start;
    // Any letter other than 'z' rotates about y, so a case about x would need its own branch.
    if (c.axis == 'z') v.RotateZ(c.angle); else v.RotateY(c.angle);
    // The double kPi / 2 is not exactly a quarter turn, so a component that should be 0 comes out
    // near 6e-17.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(v(i), c.end(i), 4 * kTol) << c.name << ", component " << i;
  }
}

TEST(TVector3, ComponentAccess) {
  const TVector3 v(1.5, -2.5, 3.5);
  EXPECT_EQ(v[0], 1.5);
  EXPECT_EQ(v[1], -2.5);
  EXPECT_EQ(v[2], 3.5);
  // Index 3 is the first one past the end.
  EXPECT_THROW(v(3), std::out_of_range);
}

TEST(TLorentzVector, ComponentsAndRotationLeaveEnergy) {
  TLorentzVector p;
  p.SetXYZT(1, 2, 3, 7);
  EXPECT_EQ(p[0], 1); EXPECT_EQ(p[1], 2); EXPECT_EQ(p[2], 3); EXPECT_EQ(p[3], 7);
  EXPECT_THROW(p(4), std::out_of_range);
  TLorentzVector q = p;
  q.RotateZ(0.7);
  q.RotateY(-1.1);
  // Rotations mix only the spatial components, so the energy must stay exactly 7, while M2 = 49 -
  // 14 = 35 is recomputed from rounded ones.
  EXPECT_EQ(q.E(), 7);
  EXPECT_NEAR(q.M2(), p.M2(), 1e-13);
}

TEST(TLorentzVector, BoostHandWorked) {
  // beta = 0.6 along z: gamma = 1.25, Doppler factor sqrt((1+b)/(1-b)) = 2.
  TLorentzVector rest(0, 0, 0, 1);
  // The boost is active: the particle gains momentum along +beta, with Z = gamma * beta = 1.25 *
  // 0.6 = 0.75 and E = gamma.
  rest.Boost(0, 0, 0.6);
  EXPECT_NEAR(rest.Z(), 0.75, kTol);
  EXPECT_NEAR(rest.E(), 1.25, kTol);
  EXPECT_EQ(rest.X(), 0);
  TLorentzVector photon(0, 0, 1, 1);
  photon.Boost(0, 0, 0.6);
  EXPECT_NEAR(photon.Z(), 2, 2 * kTol);
  EXPECT_NEAR(photon.E(), 2, 2 * kTol);
  // Against the boost the Doppler factor inverts, so the energy halves instead of doubling.
  TLorentzVector backward(0, 0, -1, 1);
  backward.Boost(0, 0, 0.6);
  EXPECT_NEAR(backward.Z(), -0.5, kTol);
  EXPECT_NEAR(backward.E(), 0.5, kTol);
}

TEST(TLorentzVector, BoostInvariants) {
  const double m = 0.938272;
  const struct { double bx, by, bz; } boosts[] = {{0.3, -0.2, 0.5}, {0, 0, 0.91}, {-0.7, 0.1, 0}, {0.05, 0.05, -0.05}};
  for (const auto& b : boosts) {
    // Every beta in the table must have b2 below 1, or gamma is not finite; the fastest, 0.91,
    // gives b2 = 0.8281.
    const double b2 = b.bx * b.bx + b.by * b.by + b.bz * b.bz;
    const double gamma = 1 / std::sqrt(1 - b2);
    // A particle at rest gets momentum gamma * beta * m along beta.
    TLorentzVector p(0, 0, 0, m);
    p.Boost(b.bx, b.by, b.bz);
    EXPECT_NEAR(p.X(), gamma * b.bx * m, 1e-15);
    EXPECT_NEAR(p.Y(), gamma * b.by * m, 1e-15);
    EXPECT_NEAR(p.Z(), gamma * b.bz * m, 1e-15);
    EXPECT_NEAR(p.E(), gamma * m, 1e-15);
    // A moving particle keeps its mass, and the inverse boost undoes it.
    TLorentzVector q(0.4, -1.2, 2.0, std::sqrt(m * m + 0.16 + 1.44 + 4.0));
    // Boost changes q in place, so the starting components are kept for the round trip.
    const TLorentzVector q0 = q;
    q.Boost(b.bx, b.by, b.bz);
    EXPECT_NEAR(q.M2(), m * m, 1e-13);
    q.Boost(-b.bx, -b.by, -b.bz);
    // Each boost rounds components of size gamma^2 |q| ~ 15 GeV: allow a few ulps of that.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], q0[i], 1e-13) << "component " << i;
  }
}

TEST(TLorentzVector, ZeroBoostLeavesVectorUnchanged) {
  TLorentzVector p(0.1, 0.2, 0.3, 0.4);
  // At beta = 0 a boost formula that divides by beta squared would turn the components into NaN.
  p.Boost(0, 0, 0);
  EXPECT_EQ(p.X(), 0.1); EXPECT_EQ(p.Y(), 0.2); EXPECT_EQ(p.Z(), 0.3); EXPECT_EQ(p.E(), 0.4);
}

TEST(TROOT, KeepsNameAndTitle) {
  const TROOT root("whatt", "This is just for the ROOT object");
  EXPECT_STREQ(root.GetName(), "whatt");
  EXPECT_STREQ(root.GetTitle(), "This is just for the ROOT object");
}

}  // namespace
