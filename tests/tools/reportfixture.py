"""Small, physically valid event samples for the report tests, built from the
generator's own sampling and final-state formulas in double precision and
written as the generator writes them (six significant digits), with a weights
file in the format of `dvcstool weights`."""

import numpy as np

from reportphysics import Settings

kBeamEnergy = 5.75        # GeV
kProtonMass = 0.938272    # GeV
kEdgeMargin = 1e-5        # inward margin of the x_B and t limits
kPhiSpan = 6.2831853      # rad, width of each azimuth draw
kVolumeFactor = 18.84955592153876  # 2 pi times the Q^2 width of 3 GeV^2
kCeiling = 20.0           # nb/GeV^4

# The settings of the fixture's run, as its weights file gives them.
kSettings = Settings(beamEnergy=kBeamEnergy, targetMass=kProtonMass, sigmaCeiling=kCeiling, q2Min=1.0,
                     q2Max=4.0, w2Min=4.0, xMaxCap=0.5, tLowFloor=-1.0, edgeMargin=kEdgeMargin)


def _rotateZ(v, angle):
    c, s = np.cos(angle), np.sin(angle)
    return np.stack([v[:, 0] * c - v[:, 1] * s, v[:, 0] * s + v[:, 1] * c, v[:, 2]], axis=1)


def _rotateY(v, angle):
    c, s = np.cos(angle), np.sin(angle)
    return np.stack([v[:, 0] * c + v[:, 2] * s, v[:, 1], v[:, 2] * c - v[:, 0] * s], axis=1)


def _boostZ(v, energy, beta):
    gamma = 1 / np.sqrt(1 - beta * beta)
    return np.stack([v[:, 0], v[:, 1], gamma * (v[:, 2] + beta * energy)], axis=1)


def sampleEvents(rng, n):
    """n events drawn uniformly in the generated region: (n, 15) event columns."""
    e, m = kBeamEnergy, kProtonMass
    q2 = rng.uniform(1.0, 4.0, n)
    xMin = q2 * (2 * e) / ((4 * e * e - q2) * m) + kEdgeMargin
    xMax = np.minimum(q2 / ((4.0 + q2) - m * m) - kEdgeMargin, 0.5)
    xB = rng.uniform(xMin, xMax)
    phiHadron = rng.uniform(0.0, kPhiSpan, n)
    phiBeam = rng.uniform(0.0, kPhiSpan, n)
    nu = q2 / (xB * (2 * m))
    w2 = (m * m - q2) + (2 * m) * nu
    ePrime = e - nu
    thetaE = 2 * np.arcsin(np.sqrt(q2 / (ePrime * (4 * e))))
    qLab = np.sqrt((ePrime * ePrime + e * e) - np.cos(thetaE) * ((2 * e) * ePrime))
    thetaQ = np.arcsin((np.sin(thetaE) * (-ePrime)) / qLab)
    root = np.sqrt(w2)
    nuStar = ((w2 - q2) - m * m) / (2 * root)
    kStar = (w2 - m * m) / (2 * root)
    epStar = (m * m + w2) / (2 * root)
    qStar = np.sqrt(nuStar * nuStar + q2)
    tHigh = (q2 * q2 / (4 * w2) - (qStar - kStar) ** 2) - kEdgeMargin
    tLow = np.full(n, -1.0)  # the kinematic limit lies below -1 everywhere
    t = rng.uniform(tLow, tHigh)
    volume = (kVolumeFactor * (xMax - xMin)) * (tHigh - tLow)
    thetaStar = 2 * np.arcsin(np.sqrt((tHigh - t) / ((4 * qStar) * kStar)))
    beta = qLab / (nu + m)

    zero = np.zeros(n)
    electron = _rotateZ(np.stack([ePrime * np.sin(thetaE), zero, ePrime * np.cos(thetaE)], axis=1), phiBeam)
    photon = np.stack([kStar * np.sin(thetaStar), zero, kStar * np.cos(thetaStar)], axis=1)
    proton = -photon
    hadrons = []
    for v, energy in ((photon, kStar), (proton, epStar)):
        v = _rotateZ(_boostZ(v, energy, beta), phiHadron)
        hadrons.append(_rotateZ(_rotateY(v, thetaQ), phiBeam))
    return np.column_stack([xB, q2, t, phiHadron, phiBeam, electron, hadrons[0], hadrons[1], volume])


def eventLine(row):
    """One event line as the C++ stream writes it: general notation, 6 digits."""
    return " ".join("%g" % value for value in row) + "\n"


def written(rows):
    """The values as read back from their written form."""
    return np.array([[float(f) for f in eventLine(row).split()] for row in rows])


def weightsText(volumes, sigmaBar, trials, wPhiOverW, header=None):
    """A weights file: w = max(sigma-bar, 20) * volume / trials [nb], w_phi = w * ratio."""
    w = np.maximum(sigmaBar, kCeiling) * volumes / trials
    s = kSettings
    fields = {"format_version": 2, "trials": trials, "events": len(volumes),
              "above_ceiling": int(np.count_nonzero(sigmaBar > kCeiling)),
              "weighting_min_photon_angle_deg": 2, "weighting_beam_polarization": 0,
              "sigma_whole_nb": "12.5 0.25", "sigma_fiducial_nb": "3.125 0.0625",
              "fiducial_events": len(volumes), "beam_energy_gev": s.beamEnergy, "target_mass_gev": s.targetMass,
              "sigma_ceiling_nb_per_gev4": s.sigmaCeiling, "q2_min_gev2": s.q2Min, "q2_max_gev2": s.q2Max,
              "w2_min_gev2": s.w2Min, "xb_max_cap": s.xMaxCap, "t_low_floor_gev2": s.tLowFloor,
              "edge_margin": s.edgeMargin, "beam": s.beam, "model": "full", "d_term": "true",
              "beam_polarization": "null"}
    fields.update(header or {})
    lines = ["# dvcstool weights"] + [f"# {key} {value}" for key, value in fields.items()]
    lines += ["# runs 1", f"# run 1 {trials} {len(volumes)} philox 1 events.out"]
    # Each event's source: run 1, the line of its number.
    lines += ["%d %.10g %.10g 1 %d" % (i + 1, wi, wi * r, i + 1) for i, (wi, r) in enumerate(zip(w, wPhiOverW))]
    return "\n".join(lines) + "\n"
