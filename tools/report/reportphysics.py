"""Kinematics of the sample report: the limits of the generated region and the
per-event checks of an event file, each with a tolerance propagated from the
six-digit rounding of the written numbers."""

import numpy as np

# Beam energy [GeV]; the fixed electron beam of the generator.
kBeamEnergy = 5.75
# Proton mass [GeV]; the value the generator builds its final state with.
kProtonMass = 0.938272
# Range of the Q^2 draw [GeV^2].
kQ2Min = 1.0
kQ2Max = 4.0
# Smallest W^2 of the sample [GeV^2]; sets the upper x_B limit.
kW2Min = 4.0
# Largest upper x_B bound of the sample (dimensionless).
kXMaxCap = 0.5
# Most negative t of the sample [GeV^2].
kTLowFloor = -1.0
# Acceptance ceiling of the generator [nb/GeV^4].
kSigmaCeiling = 20.0
# The final state is built 1e-5 GeV^2 above the drawn t [GeV^2]: the upper t
# bound of the draw sits that far below t_min, while the photon angle of the
# final state is measured from the bound.
kFinalStateTShift = 1e-5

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
# Significant digits of the numbers of an event file (C++ stream default).
kWrittenDigits = 6

# Relative margin on the first-order rounding bound: the neglected second-order
# terms are smaller than the first-order ones by about the relative rounding of
# one input (<= 5e-6, 5e-5 for the smallest proton momenta of ~0.1 GeV).
kSecondOrderMargin = 1e-3
# Absolute slack for the double-precision evaluation of a check [GeV, GeV^2 or
# none]: over 64 ulps of the largest term entering any check (~45 GeV^2).
kRoundoffSlack = 1e-12


def xBLower(q2):
    """Backward-scattering limit of x_B at Q^2 [GeV^2]: the electron straight back."""
    e = kBeamEnergy
    return q2 * (2 * e) / ((4 * e * e - q2) * kProtonMass)


def xBUpper(q2):
    """Upper x_B of the sample at Q^2 [GeV^2]: the W^2 = 4 GeV^2 line, capped at 0.5."""
    return np.minimum(q2 / ((kW2Min + q2) - kProtonMass**2), kXMaxCap)


def tMin(xB, q2):
    """Kinematic t limit nearest zero [GeV^2] (Belitsky, Mueller, Kirchner,
    Nucl. Phys. B629 (2002) 323, with eps = 2 x_B M / Q)."""
    eps2 = (2 * xB * kProtonMass) ** 2 / q2
    root = np.sqrt(1 + eps2)
    return -q2 * (2 * (1 - xB) * (1 - root) + eps2) / (4 * xB * (1 - xB) + eps2)


def tMinEnvelope(xB, q2Steps=400):
    """Largest t_min [GeV^2] over the Q^2 of the sample that reach x_B: the edge
    of the populated t region at each x_B (NaN where no Q^2 reaches it)."""
    q2 = np.linspace(kQ2Min, kQ2Max, q2Steps)[None, :]
    x = np.asarray(xB, dtype=float)[:, None]
    inside = (x >= xBLower(q2)) & (x <= xBUpper(q2))
    values = np.where(inside, tMin(x, q2), -np.inf)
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


def _protonEnergy(p):
    return np.sqrt((p * p).sum(axis=-1) + kProtonMass**2)


def _missingMass2(events, first, second, firstMass, secondMass):
    """Squared mass [GeV^2] missing from beam + target after two written particles."""
    pa, pb = events[:, first], events[:, second]
    energy = (kBeamEnergy + kProtonMass) - np.sqrt((pa * pa).sum(axis=1) + firstMass**2) \
        - np.sqrt((pb * pb).sum(axis=1) + secondMass**2)
    momentum = -pa - pb
    momentum[:, 2] += kBeamEnergy
    return energy * energy - (momentum * momentum).sum(axis=1)


def energyBalance(events):
    """Final minus initial energy [GeV]."""
    out = _norm(events[:, kColElectron]) + _norm(events[:, kColPhoton]) \
        + _protonEnergy(events[:, kColProton])
    return out - (kBeamEnergy + kProtonMass)


def momentumBalance(events):
    """Final minus initial momentum, x, y and z [GeV]."""
    total = events[:, kColElectron] + events[:, kColPhoton] + events[:, kColProton]
    total[:, 2] -= kBeamEnergy
    return total


def electronMass2(events):
    """Electron mass^2 missing after the photon and the proton [GeV^2]; expected 0."""
    return _missingMass2(events, kColPhoton, kColProton, 0.0, kProtonMass)


def photonMass2(events):
    """Photon mass^2 missing after the electron and the proton [GeV^2]; expected 0."""
    return _missingMass2(events, kColElectron, kColProton, 0.0, kProtonMass)


def protonMass2(events):
    """Proton mass^2 missing after the electron and the photon minus M^2 [GeV^2]."""
    return _missingMass2(events, kColElectron, kColPhoton, 0.0, 0.0) - kProtonMass**2


def electronQ2(events):
    """-q^2 [GeV^2] of q = beam - electron, the electron massless."""
    p = events[:, kColElectron]
    return (2 * kBeamEnergy) * (_norm(p) - p[:, 2])


def q2Mismatch(events):
    """-q^2 from the electron minus the Q2 column [GeV^2]."""
    return electronQ2(events) - events[:, kColQ2]


def xBMismatch(events):
    """Q^2 / (2 M nu) from the electron alone minus the xB column."""
    nu = kBeamEnergy - _norm(events[:, kColElectron])
    return electronQ2(events) / ((2 * kProtonMass) * nu) - events[:, kColXB]


def tMismatch(events):
    """(p' - target)^2 minus the t column and the final-state shift [GeV^2]; an
    unweighted sample (16 columns) builds its final state at the drawn t itself."""
    recoil = 2 * kProtonMass * (kProtonMass - _protonEnergy(events[:, kColProton]))
    shift = 0.0 if events.shape[1] == kUnweightedEventColumns else kFinalStateTShift
    return recoil - (events[:, kColT] + shift)


# The checks of the report: name, unit of the deviation, deviation function.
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
    """Worst-case first-order change of a deviation under the rounding of every
    column: sum over the columns of |d deviation / d column| times the column's
    half unit, each derivative taken as a central difference over exactly that
    half unit. Columns a check does not read contribute nothing."""
    half = halfUnits(events)
    bound = np.zeros_like(np.abs(deviation(events)), dtype=float)
    for column in range(events.shape[1]):
        up, down = events.copy(), events.copy()
        up[:, column] += half[:, column]
        down[:, column] -= half[:, column]
        bound += np.abs(deviation(up) - deviation(down)) / 2
    return bound * (1 + kSecondOrderMargin) + kRoundoffSlack


def runChecks(events):
    """Every check on every event: a list of (name, unit, deviation, tolerance,
    passed), deviation and tolerance shaped (n,) or (n, 3), passed shaped (n,).
    An event with a non-finite value fails every check it enters."""
    results = []
    for name, unit, deviation in kChecks:
        with np.errstate(invalid="ignore", divide="ignore"):
            value = deviation(events)
            tolerance = roundingTolerance(deviation, events)
            inside = np.abs(value) <= tolerance
        passed = inside.all(axis=1) if inside.ndim == 2 else inside
        results.append((name, unit, value, tolerance, passed))
    return results
