"""Kinematics of the sample report: the limits of the generated region and the
per-event checks of an event file, each with a tolerance propagated from the
six-digit rounding of the written numbers. The run's settings (beam, target,
ceiling, region) come from the weights file, never from constants here."""

import dataclasses
import functools

import numpy as np


@dataclasses.dataclass(frozen=True)
class Settings:
    """The settings of the run the report needs, as the weights file gives them."""
    beamEnergy: float    # lepton beam energy, target at rest [GeV]
    targetMass: float    # proton mass of the final state [GeV]
    sigmaCeiling: float  # acceptance ceiling [nb/GeV^4]
    q2Min: float         # lower end of the Q^2 draw [GeV^2]
    q2Max: float         # upper end of the Q^2 draw [GeV^2]
    w2Min: float         # smallest W^2, which sets the upper x_B limit [GeV^2]
    xMaxCap: float         # cap of the upper x_B bound
    tLowFloor: float        # floor of the lower t bound [GeV^2]
    # Inward margin on the limits (x_B and t [GeV^2]); the final state is built
    # this far above the drawn t, the photon angle being measured from the bound.
    edgeMargin: float
    beam: str = "electron"  # the beam lepton, electron or positron


# Columns of an event line.
kColXB, kColQ2, kColT, kColPhiHadron, kColPhiBeam = 0, 1, 2, 3, 4
kColElectron = slice(5, 8)
kColPhoton = slice(8, 11)
kColProton = slice(11, 14)
kColVolume = 14
kEventColumns = 15
# An unweighted sample: column 15 the event's weight factor, 16 its beam helicity state.
kColWeightFactor, kColHelicity = 14, 15
kUnweightedEventColumns = 16
# An unweighted sample on a polarised target: column 17 its target spin state.
kColTargetSpin = 16
kTargetSpinEventColumns = 17
# A sample with radiative corrections: its Born layout's columns (1-5 the
# vertex, 6-14 the observed particles), then the drawn 1 - z1 (ISR) and
# 1 - z3 (FSR) as the last two; 17 columns a weighted line.
kColOneMinusZ1, kColOneMinusZ3 = -2, -1
kRadiativeColumns = 2
kRadiativeEventColumns = kEventColumns + kRadiativeColumns
# Significant digits of the numbers of an event file (C++ stream default).
kWrittenDigits = 6

# Relative margin on the first-order rounding bound: the neglected second-order
# terms are smaller than the first-order ones by about the relative rounding of
# one input (<= 5e-6, 5e-5 for the smallest proton momenta of ~0.1 GeV).
kSecondOrderMargin = 1e-3
# Absolute slack for the double-precision evaluation of a check [GeV, GeV^2 or
# none]: over 64 ulps of the largest term entering any check (~45 GeV^2).
kRoundoffSlack = 1e-12


def xBLower(q2, s):
    """Backward-scattering limit of x_B at Q^2 [GeV^2]: the electron straight back."""
    e = s.beamEnergy
    return q2 * (2 * e) / ((4 * e * e - q2) * s.targetMass)


def xBUpper(q2, s):
    """Upper x_B of the sample at Q^2 [GeV^2]: the W^2 = w2Min line, capped at xMaxCap."""
    return np.minimum(q2 / ((s.w2Min + q2) - s.targetMass**2), s.xMaxCap)


def tMin(xB, q2, mass):
    """Kinematic t limit nearest zero [GeV^2] for a target of `mass` [GeV]
    (Belitsky, Mueller, Kirchner, Nucl. Phys. B629 (2002) 323, with
    eps = 2 x_B M / Q)."""
    eps2 = (2 * xB * mass) ** 2 / q2
    root = np.sqrt(1 + eps2)
    return -q2 * (2 * (1 - xB) * (1 - root) + eps2) / (4 * xB * (1 - xB) + eps2)


def tMinEnvelope(xB, s, q2Steps=400):
    """Largest t_min [GeV^2] over the Q^2 of the sample that reach x_B: the edge
    of the populated t region at each x_B (NaN where no Q^2 reaches it)."""
    q2 = np.linspace(s.q2Min, s.q2Max, q2Steps)[None, :]
    x = np.asarray(xB, dtype=float)[:, None]
    inside = (x >= xBLower(q2, s)) & (x <= xBUpper(q2, s))
    values = np.where(inside, tMin(x, q2, s.targetMass), -np.inf)
    edge = values.max(axis=1)
    return np.where(np.isfinite(edge), edge, np.nan)


def halfUnits(values):
    """Half a unit in the last written digit of each value: the largest error of
    rounding the true number to six significant digits. Zero stays exact."""
    magnitude = np.abs(values)
    with np.errstate(divide="ignore", invalid="ignore"):
        exponent = np.floor(np.log10(np.where(magnitude > 0, magnitude, 1.0)))
        # log10 may land one off next to a power of ten: settle the exponent
        # so that 10^e <= |v| < 10^(e+1) holds exactly.
        exponent = np.where(10.0**exponent > magnitude, exponent - 1, exponent)
        exponent = np.where(10.0 ** (exponent + 1) <= magnitude, exponent + 1, exponent)
        half = 0.5 * 10.0 ** (exponent - (kWrittenDigits - 1))
    return np.where((magnitude > 0) & np.isfinite(magnitude), half, 0.0)


def _norm(p):
    return np.sqrt((p * p).sum(axis=-1))


def _protonEnergy(p, s):
    return np.sqrt((p * p).sum(axis=-1) + s.targetMass**2)


def _missingMass2(events, s, first, second, firstMass, secondMass):
    """Squared mass [GeV^2] missing from beam + target after two written particles."""
    pa, pb = events[:, first], events[:, second]
    energy = (s.beamEnergy + s.targetMass) - np.sqrt((pa * pa).sum(axis=1) + firstMass**2) \
        - np.sqrt((pb * pb).sum(axis=1) + secondMass**2)
    momentum = -pa - pb
    momentum[:, 2] += s.beamEnergy
    return energy * energy - (momentum * momentum).sum(axis=1)


def energyBalance(events, s):
    """Final minus initial energy [GeV]."""
    out = _norm(events[:, kColElectron]) + _norm(events[:, kColPhoton]) \
        + _protonEnergy(events[:, kColProton], s)
    return out - (s.beamEnergy + s.targetMass)


def momentumBalance(events, s):
    """Final minus initial momentum, x, y and z [GeV]."""
    total = events[:, kColElectron] + events[:, kColPhoton] + events[:, kColProton]
    total[:, 2] -= s.beamEnergy
    return total


def electronMass2(events, s):
    """Electron mass^2 missing after the photon and the proton [GeV^2]; expected 0."""
    return _missingMass2(events, s, kColPhoton, kColProton, 0.0, s.targetMass)


def photonMass2(events, s):
    """Photon mass^2 missing after the electron and the proton [GeV^2]; expected 0."""
    return _missingMass2(events, s, kColElectron, kColProton, 0.0, s.targetMass)


def protonMass2(events, s):
    """Proton mass^2 missing after the electron and the photon minus M^2 [GeV^2]."""
    return _missingMass2(events, s, kColElectron, kColPhoton, 0.0, 0.0) - s.targetMass**2


def electronQ2(events, s):
    """-q^2 [GeV^2] of q = beam - electron, the electron massless."""
    p = events[:, kColElectron]
    return (2 * s.beamEnergy) * (_norm(p) - p[:, 2])


def q2Mismatch(events, s):
    """-q^2 from the electron minus the Q2 column [GeV^2]."""
    return electronQ2(events, s) - events[:, kColQ2]


def xBMismatch(events, s):
    """Q^2 / (2 M nu) from the electron alone minus the xB column."""
    nu = s.beamEnergy - _norm(events[:, kColElectron])
    return electronQ2(events, s) / ((2 * s.targetMass) * nu) - events[:, kColXB]


def tMismatch(events, s):
    """(p' - target)^2 minus the t column and the final-state shift [GeV^2]; an
    unweighted sample (16 or 17 columns) builds its final state at the drawn t itself."""
    recoil = 2 * s.targetMass * (s.targetMass - _protonEnergy(events[:, kColProton], s))
    shift = 0.0 if events.shape[1] != kEventColumns else s.edgeMargin
    return recoil - (events[:, kColT] + shift)


def photonAngleDeg(events):
    """Angle between the real photon and the beam [deg], as the export tool
    measures it for the fiducial cut."""
    p = events[:, kColPhoton]
    return np.degrees(np.arctan2(np.hypot(p[:, 0], p[:, 1]), p[:, 2]))


def photonElectronAngleDeg(events):
    """Angle between the real photon and the scattered electron [deg], as the
    export tool measures it: atan2(|a x b|, a . b), stable at small angles."""
    a, b = events[:, kColPhoton], events[:, kColElectron]
    return np.degrees(np.arctan2(np.linalg.norm(np.cross(a, b), axis=1), np.sum(a * b, axis=1)))


def fiducial(events, minPhotonAngleDeg, minPhotonElectronAngleDeg=0.0):
    """Events inside the fiducial region: the photon at least the cuts from
    the beam and from the scattered electron."""
    with np.errstate(invalid="ignore"):
        return (photonAngleDeg(events) >= minPhotonAngleDeg) & \
            (photonElectronAngleDeg(events) >= minPhotonElectronAngleDeg)


# The checks of the report: name, unit of the deviation, deviation function
# of (events, settings).
kChecks = (
    ("energy balance", "GeV", energyBalance),
    ("momentum balance", "GeV", momentumBalance),
    ("electron mass^2 from photon and proton", "GeV^2", electronMass2),
    ("photon mass^2 from electron and proton", "GeV^2", photonMass2),
    ("proton mass^2 from electron and photon", "GeV^2", protonMass2),
    ("-q^2 against the Q2 column", "GeV^2", q2Mismatch),
    ("x_B from the electron against the xB column", "", xBMismatch),
    ("t from the proton against the t column", "GeV^2", tMismatch),
)


def roundingTolerance(deviation, events):
    """Worst-case first-order change of a deviation (a function of the events
    alone) under the rounding of every column: sum over the columns of
    |d deviation / d column| times the column's half unit, each derivative taken
    as a central difference over exactly that half unit. Columns a check does
    not read contribute nothing."""
    half = halfUnits(events)
    bound = np.zeros_like(np.abs(deviation(events)), dtype=float)
    for column in range(events.shape[1]):
        up, down = events.copy(), events.copy()
        up[:, column] += half[:, column]
        down[:, column] -= half[:, column]
        bound += np.abs(deviation(up) - deviation(down)) / 2
    return bound * (1 + kSecondOrderMargin) + kRoundoffSlack


def runChecks(events, settings, checks=kChecks):
    """Every check (by default those of a Born sample) on every event: a list
    of (name, unit, deviation, tolerance, passed), deviation and tolerance
    shaped (n,) or (n, 3), passed shaped (n,). An event with a non-finite
    value fails every check it enters."""
    results = []
    for name, unit, check in checks:
        deviation = functools.partial(check, s=settings)
        with np.errstate(invalid="ignore", divide="ignore"):
            value = deviation(events)
            tolerance = roundingTolerance(deviation, events)
            inside = np.abs(value) <= tolerance
        passed = inside.all(axis=1) if inside.ndim == 2 else inside
        results.append((name, unit, value, tolerance, passed))
    return results
