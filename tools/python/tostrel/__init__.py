"""The cross-section model TOstrel of e p -> e' p' gamma on an unpolarised proton.

Every function takes the kinematics xB, Q2 [GeV^2], t [GeV^2] (negative) and
the Trento azimuth phi (degrees, or radians with degrees=False) as numbers or
numpy arrays, broadcast against each other as numpy does, and returns
d^4 sigma/(dQ^2 dxB dt dphi) in nb/GeV^4 (or an asymmetry) of the broadcast
shape: a numpy float64 scalar when all four are scalars. A point outside the
physical region raises ValueError naming the first such index; so does a
setting out of its range.

    sigma(xB, Q2, t, phi, *, beam_energy=5.75, helicity=0.0, charge=-1,
          cff='km15', formulas='exact', d_term=True, component='total',
          degrees=True)

beam_energy: the lepton beam energy in the laboratory [GeV]; helicity: the
longitudinal beam polarisation in [-1, 1]; charge: the lepton charge, -1
(electron) or +1 (positron); cff: 'km15', 'gk2012' or 'gk2009'; formulas:
'exact' or 'bmk2002'; d_term: the D-term of the GK models; component: 'bh',
'dvcs', 'interference' or 'total'. The helpers sigma_uu, dsigma_lu, a_lu and
a_c take the same keywords (but helicity, and charge for a_c).
"""

import numpy as _np

from . import _tostrel

__all__ = ["sigma", "sigma_uu", "dsigma_lu", "a_lu", "a_c"]


def sigma(xB, Q2, t, phi, *, beam_energy=5.75, helicity=0.0, charge=-1, cff="km15", formulas="exact",
          d_term=True, component="total", degrees=True):
    """The model's cross-section component [nb/GeV^4] at the points (module docstring)."""
    arrays = _np.broadcast_arrays(*(_np.asarray(a, dtype=_np.float64) for a in (xB, Q2, t, phi)))
    shape = arrays[0].shape
    flat = [_np.ascontiguousarray(a).reshape(-1) for a in arrays]
    values = _tostrel.evaluate(*flat, list(shape), float(beam_energy), float(helicity), int(charge), str(cff),
                               str(formulas), bool(d_term), str(component), bool(degrees))
    return values.reshape(shape)[()]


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
