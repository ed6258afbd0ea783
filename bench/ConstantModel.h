#pragma once
// The constant model's total cross-section [nb/GeV^4].

namespace constantModel {
inline double sigma = 1.0;
}  // namespace constantModel
