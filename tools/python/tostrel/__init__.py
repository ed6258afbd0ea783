"""The cross-section model TOstrel of e p -> e' p' gamma on a proton, unpolarised or polarised.

Every function takes the kinematics xB, Q2 [GeV^2], t [GeV^2] (negative) and
the Trento azimuth phi (degrees, or radians with degrees=False) as numbers or
numpy arrays, broadcast against each other as numpy does, and returns
d^4 sigma/(dQ^2 dxB dt dphi) in nb/GeV^4 (or an asymmetry) of the broadcast
shape: a numpy float64 scalar when all four are scalars. A point outside the
physical region raises ValueError naming the first such index; so does a
setting out of its range.

    sigma(xB, Q2, t, phi, *, beam_energy=5.75, helicity=0.0, charge=-1,
          cff='km15', formulas='exact', d_term=True, component='total',
          degrees=True, target_spin=(0.0, 0.0, 0.0), phi_e=0.0)

beam_energy: the lepton beam energy in the laboratory [GeV]; helicity: the
longitudinal beam polarisation in [-1, 1]; charge: the lepton charge, -1
(electron) or +1 (positron); cff: 'km15', 'gk2012' or 'gk2009'; formulas:
'exact' or 'bmk2002'; d_term: the D-term of the GK models; component: 'bh',
'dvcs', 'interference' or 'total'. The helpers sigma_uu, dsigma_lu, a_lu and
a_c take the same keywords (but helicity, and charge for a_c).

target_spin: the target's laboratory polarisation vector (Sx, Sy, Sz), z along
the beam, |S| <= 1 (exact formulas only); phi_e: the scattered electron's
laboratory azimuth (degrees, or radians with degrees=False), which fixes the
virtual-photon frame of a laboratory spin; it broadcasts like the kinematics.
The default is an unpolarised target.

The target-spin asymmetries, ratios of the spin structure to sigma_UU per unit
spin in the virtual-photon frame (z along q1, phi_S Trento's, beam and target
polarisations at +-1; keywords as sigma but helicity, target_spin and phi_e):
a_ul = sigma_UL/sigma_UU, a_ll = sigma_LL/sigma_UU, a_ut(..., phi_s) =
sigma_UT(phi_S)/sigma_UU and a_lt(..., phi_s) likewise, phi_s in degrees with
degrees=True; spin_structure gives the eight structure functions themselves.
The laboratory asymmetries of a given spin (its length included):
a_target(..., target_spin, phi_e) = (s(S) - s(-S))/(s(S) + s(-S)) on an
unpolarised beam, a_double(...) = (s(+,S) - s(+,-S) - s(-,S) + s(-,-S))/sum.
"""

import numpy as _np

from . import _tostrel

__all__ = ["sigma", "sigma_uu", "dsigma_lu", "a_lu", "a_c", "spin_structure", "a_ul", "a_ll", "a_ut", "a_lt",
           "a_target", "a_double"]

# The structure functions of spin_structure, in its order.
STRUCTURE = ("UU", "LU", "UL", "LL", "UT0", "UT90", "LT0", "LT90")


def _flat(*values):
    arrays = _np.broadcast_arrays(*(_np.asarray(a, dtype=_np.float64) for a in values))
    return arrays[0].shape, [_np.ascontiguousarray(a).reshape(-1) for a in arrays]


def sigma(xB, Q2, t, phi, *, beam_energy=5.75, helicity=0.0, charge=-1, cff="km15", formulas="exact",
          d_term=True, component="total", degrees=True, target_spin=(0.0, 0.0, 0.0), phi_e=0.0):
    """The model's cross-section component [nb/GeV^4] at the points (module docstring)."""
    sx, sy, sz = (float(c) for c in target_spin)
    shape, flat = _flat(xB, Q2, t, phi, phi_e)
    values = _tostrel.evaluate(*flat, list(shape), float(beam_energy), float(helicity), int(charge), str(cff),
                               str(formulas), bool(d_term), str(component), bool(degrees), sx, sy, sz)
    return values.reshape(shape)[()]


def spin_structure(xB, Q2, t, phi, *, beam_energy=5.75, charge=-1, cff="km15", formulas="exact", d_term=True,
                   component="total", degrees=True):
    """The structure functions UU, LU, UL, LL, UT0, UT90, LT0, LT90 [nb/GeV^4] by name (STRUCTURE)."""
    shape, flat = _flat(xB, Q2, t, phi)
    values = _tostrel.structure(*flat, list(shape), float(beam_energy), int(charge), str(cff), str(formulas),
                                bool(d_term), str(component), bool(degrees))
    return {name: values[:, k].reshape(shape)[()] for k, name in enumerate(STRUCTURE)}


def _spin_ratio(name, xB, Q2, t, phi, kwargs):
    s = spin_structure(xB, Q2, t, phi, **kwargs)
    return s[name] / s["UU"]


def a_ul(xB, Q2, t, phi, **kwargs):
    """sigma_UL/sigma_UU: the target spin along +q1, unpolarised beam."""
    return _spin_ratio("UL", xB, Q2, t, phi, kwargs)


def a_ll(xB, Q2, t, phi, **kwargs):
    """sigma_LL/sigma_UU: beam helicity and target spin along +q1."""
    return _spin_ratio("LL", xB, Q2, t, phi, kwargs)


def _transverse(prefix, xB, Q2, t, phi, phi_s, kwargs):
    s = spin_structure(xB, Q2, t, phi, **kwargs)
    angle = _np.asarray(phi_s, dtype=_np.float64)
    if kwargs.get("degrees", True):
        angle = angle * _np.pi / 180.0
    return (_np.cos(angle) * s[prefix + "0"] + _np.sin(angle) * s[prefix + "90"]) / s["UU"]


def a_ut(xB, Q2, t, phi, phi_s, **kwargs):
    """sigma_UT(phi_S)/sigma_UU (Trento's A_UT): a unit spin transverse to q1 at azimuth phi_s."""
    return _transverse("UT", xB, Q2, t, phi, phi_s, kwargs)


def a_lt(xB, Q2, t, phi, phi_s, **kwargs):
    """sigma_LT(phi_S)/sigma_UU: beam helicity and a unit transverse spin at azimuth phi_s."""
    return _transverse("LT", xB, Q2, t, phi, phi_s, kwargs)


def _flipped(spin):
    return tuple(-float(c) for c in spin)


def a_target(xB, Q2, t, phi, target_spin, phi_e=0.0, **kwargs):
    """(s(S) - s(-S))/(s(S) + s(-S)) of the laboratory spin S on an unpolarised beam."""
    plus = sigma(xB, Q2, t, phi, target_spin=target_spin, phi_e=phi_e, **kwargs)
    minus = sigma(xB, Q2, t, phi, target_spin=_flipped(target_spin), phi_e=phi_e, **kwargs)
    return (plus - minus) / (plus + minus)


def a_double(xB, Q2, t, phi, target_spin, phi_e=0.0, **kwargs):
    """(s(+,S) - s(+,-S) - s(-,S) + s(-,-S))/sum: beam helicity +-1 and the laboratory spin +-S."""
    s = {(h, k): sigma(xB, Q2, t, phi, helicity=h, target_spin=spin, phi_e=phi_e, **kwargs)
         for h in (1.0, -1.0) for k, spin in ((1, target_spin), (-1, _flipped(target_spin)))}
    return (s[1.0, 1] - s[1.0, -1] - s[-1.0, 1] + s[-1.0, -1]) / (s[1.0, 1] + s[1.0, -1] + s[-1.0, 1] + s[-1.0, -1])


def _helicities(xB, Q2, t, phi, kwargs):
    return (sigma(xB, Q2, t, phi, helicity=1.0, **kwargs), sigma(xB, Q2, t, phi, helicity=-1.0, **kwargs))


def sigma_uu(xB, Q2, t, phi, **kwargs):
    """The unpolarised cross-section (sigma(+1) + sigma(-1))/2 [nb/GeV^4], sigma(h) at helicity h."""
    plus, minus = _helicities(xB, Q2, t, phi, kwargs)
    return (plus + minus) / 2.0


def dsigma_lu(xB, Q2, t, phi, **kwargs):
    """The helicity difference (sigma(+1) - sigma(-1))/2 [nb/GeV^4]."""
    plus, minus = _helicities(xB, Q2, t, phi, kwargs)
    return (plus - minus) / 2.0


def a_lu(xB, Q2, t, phi, **kwargs):
    """The beam-spin asymmetry dsigma_LU / sigma_UU."""
    plus, minus = _helicities(xB, Q2, t, phi, kwargs)
    return ((plus - minus) / 2.0) / ((plus + minus) / 2.0)


def a_c(xB, Q2, t, phi, **kwargs):
    """The beam-charge asymmetry (sigma(e+) - sigma(e-)) / (sigma(e+) + sigma(e-)), unpolarised."""
    positron = sigma(xB, Q2, t, phi, charge=1, **kwargs)
    electron = sigma(xB, Q2, t, phi, charge=-1, **kwargs)
    return (positron - electron) / (positron + electron)
