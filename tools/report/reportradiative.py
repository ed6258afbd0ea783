"""What QED radiation does to a sample with radiative corrections: the
collinear ISR and FSR photons of each event (from its drawn 1 - z1 and
1 - z3 and the run's threshold omega_min, as dvcstool rebuilds them), the
observed kinematics rebuilt from the momenta with the nominal beam, the
per-event checks at the hard vertex, and the exclusivity pages. The
cross-sections with and without a missing-energy cut are those of
`dvcstool weights`, run on the event file; the report never weighs an event
itself."""

import dataclasses
import json
import os
import subprocess
import tempfile

import numpy as np

import reportpages
from reportinput import ReportInputError, readWeights
from reportphysics import (electronMass2, fiducial, kColElectron, kColOneMinusZ1, kColOneMinusZ3, kColPhoton,
                           kColProton, kColQ2, kColXB, kRadiativeColumns, photonMass2, protonMass2, q2Mismatch,
                           tMismatch, xBMismatch)

# The exclusivity cut of the report's ratio when none is given [GeV]: the
# lab missing-energy cut of the radiative-corrections notes' Monte Carlo
# reference (their table 5).
kDefaultMaxMissingEnergy = 0.2
# Bins of a logarithmic histogram, and of each axis of a map.
kLogBins = 40
kMapBins = 60
# Points of the kept-fraction curve along the cut [GeV].
kCutPoints = 200
# Relative margin of a logarithmic histogram's top edge over its largest
# value: geomspace's last edge may round below the value it was given.
kTopEdgeMargin = 1e-4


@dataclasses.dataclass(frozen=True)
class RadiativeRun:
    """What the radiative pages need of the run, from the weights header and the run record."""
    omegaMin: float        # photon threshold: softer ISR or FSR photons are not made [GeV]
    ceiling: float         # the radiative acceptance ceiling of the run [nb/GeV^4]
    xBMinFloor: float      # the Born box's x_B floor, on the observed x_B
    tHighCap: float        # the Born box's t cap, on the observed t [GeV^2]
    box: dict              # the vertex box of the record: Q^2 [GeV^2] and W^2 floor [GeV^2], x_B top
    isrPhotons: int        # events with an ISR photon, as the run counted them
    fsrPhotons: int        # events with an FSR photon, likewise


def radiativeRunOf(weights, weightsPath, eventPath):
    """The RadiativeRun of a radiative sample: omega_min and the Born box from
    the weights header, the ceiling, box and photon counts from the run record
    beside the event file (<events>.json), which a radiative sample needs."""
    recordPath = eventPath + ".json"
    try:
        with open(recordPath, encoding="utf-8") as stream:
            record = json.load(stream)
        counts, box = record["radiative_counts"], record["radiative"]
        ceiling = float(counts["ceiling_nb_per_gev4"])
        isr, fsr = int(counts["isr_photons"]), int(counts["fsr_photons"])
        vertexBox = {key: float(box[key]) for key in ("box_q2_min_gev2", "box_q2_max_gev2", "box_w2_min_gev2",
                                                       "box_xb_max")}
    except OSError as error:
        raise ReportInputError(f"{recordPath}: cannot read the run record of a radiative sample (its ceiling and "
                               f"vertex box are there): {error.strerror}") from None
    except (ValueError, KeyError, TypeError):
        raise ReportInputError(f"{recordPath}: not the record of a finished radiative run (no radiative_counts "
                               "or radiative block)") from None

    def number(key):
        try:
            return float(weights.text[key])
        except (KeyError, ValueError):
            raise ReportInputError(f"{weightsPath}: a radiative sample's weights without a number "
                                   f"'# {key}'") from None
    return RadiativeRun(omegaMin=number("omega_min_gev"), ceiling=ceiling, xBMinFloor=number("xb_min_floor"),
                        tHighCap=number("t_high_cap_gev2"), box=vertexBox, isrPhotons=isr, fsrPhotons=fsr)


def vertexSettings(settings, run):
    """The settings of the drawn (vertex) variables: the run's, its region the widened vertex box."""
    b = run.box
    return dataclasses.replace(settings, q2Min=b["box_q2_min_gev2"], q2Max=b["box_q2_max_gev2"],
                               w2Min=b["box_w2_min_gev2"], xMaxCap=b["box_xb_max"])


def _norm(p):
    return np.sqrt(p[:, 0] * p[:, 0] + p[:, 1] * p[:, 1] + p[:, 2] * p[:, 2])


@dataclasses.dataclass
class Radiation:
    """The radiated photons of each event and its hard vertex."""
    isr: np.ndarray             # an ISR photon above omega_min
    fsr: np.ndarray             # an FSR photon above omega_min
    vertexBeam: np.ndarray      # E^ = z1 E, the beam energy at the vertex [GeV]
    isrEnergy: np.ndarray       # omega_1 = (1 - z1) E along the beam, 0 without the photon [GeV]
    fsrMomentum: np.ndarray     # l3 = e'(1 - z3)/z3, (n, 3), 0 without the photon [GeV]
    vertexElectron: np.ndarray  # k^' = e'/z3, the electron of the hard vertex, (n, 3) [GeV]

    @property
    def fsrEnergy(self):
        """omega_3 [GeV]."""
        return _norm(self.fsrMomentum)


def radiation(events, s, omegaMin):
    """The photons of each event as the generator made them: ISR when
    (1 - z1)E >= omega_min, FSR when (1 - z3)E^' >= omega_min with
    E^' = E^ - nu^ of the vertex columns; z = 1 below the threshold."""
    E, M = s.beamEnergy, s.targetMass
    a, b = events[:, kColOneMinusZ1], events[:, kColOneMinusZ3]
    isr = a * E >= omegaMin
    vertexBeam = np.where(isr, (1.0 - a) * E, E)
    with np.errstate(divide="ignore", invalid="ignore"):
        eprime = vertexBeam - events[:, kColQ2] / (2.0 * M * events[:, kColXB])
    fsr = b * eprime >= omegaMin
    z3 = np.where(fsr, 1.0 - b, 1.0)
    electron = events[:, kColElectron]
    return Radiation(isr=isr, fsr=fsr, vertexBeam=vertexBeam, isrEnergy=np.where(isr, a * E, 0.0),
                     fsrMomentum=electron * (np.where(fsr, b, 0.0) / z3)[:, None],
                     vertexElectron=electron / z3[:, None])


@dataclasses.dataclass
class Observed:
    """Observed kinematics of each event, from the written momenta and the
    nominal beam, in dvcstool's arithmetic (its fiducial selection)."""
    Q2: np.ndarray             # [GeV^2]
    xB: np.ndarray
    W2: np.ndarray             # [GeV^2]
    t: np.ndarray              # from the proton [GeV^2]
    missingEnergy: np.ndarray  # E + M - E_e' - E_gamma - E_p' [GeV]
    missingMass2: np.ndarray   # (k + P - e' - gamma)^2 - M^2 [GeV^2]


def observed(events, s):
    E, M = s.beamEnergy, s.targetMass
    e, g, p = events[:, kColElectron], events[:, kColPhoton], events[:, kColProton]
    eElectron = _norm(e)
    eProton = np.sqrt(p[:, 0] * p[:, 0] + p[:, 1] * p[:, 1] + p[:, 2] * p[:, 2] + M * M)
    q2 = 2.0 * (E * eElectron - E * e[:, 2])
    nu = E - eElectron
    with np.errstate(divide="ignore", invalid="ignore"):
        xB = q2 / (2.0 * M * nu)
    x, y, z = -(e[:, 0] + g[:, 0]), -(e[:, 1] + g[:, 1]), E - (e[:, 2] + g[:, 2])
    eX = E + M - eElectron - _norm(g)
    return Observed(Q2=q2, xB=xB, W2=M * M + 2.0 * M * nu - q2, t=2.0 * M * (M - eProton),
                    missingEnergy=eX - eProton, missingMass2=(eX * eX - (x * x + y * y + z * z)) - M * M)


def observedFiducial(events, s, run, weights, cuts=True):
    """dvcstool's fiducial region of a radiative sample: the photon cuts, the
    observed point inside the run's Born box, and (with `cuts`) the weights'
    exclusivity cuts."""
    o = observed(events, s)
    with np.errstate(invalid="ignore"):
        inside = fiducial(events, weights.minPhotonAngleDeg, weights.minPhotonElectronAngleDeg) & \
            (o.Q2 >= s.q2Min) & (o.Q2 <= s.q2Max) & (o.W2 >= s.w2Min) & (o.xB >= run.xBMinFloor) & \
            (o.xB <= s.xMaxCap) & (o.t >= s.tLowFloor) & (o.t <= run.tHighCap)
        if cuts and weights.maxMissingEnergy is not None:
            inside &= o.missingEnergy <= weights.maxMissingEnergy
        if cuts and weights.maxMissingMass2 is not None:
            inside &= o.missingMass2 <= weights.maxMissingMass2
    return inside


def regionText(weights):
    """The fiducial region of a radiative sample in words."""
    cuts = [f"E_miss <= {weights.maxMissingEnergy:g} GeV"] if weights.maxMissingEnergy is not None else []
    if weights.maxMissingMass2 is not None:
        cuts.append(f"M_X^2 - M^2 <= {weights.maxMissingMass2:g} GeV^2")
    return (f"real photon at least {weights.minPhotonAngleDeg:g} deg from the beam, the observed point in the "
            "run's Born box" + "".join(", " + cut for cut in cuts))


# Checks of a radiative event: the radiated photons carry what the observed
# particles miss, and the hard vertex (beam E^, electron k^') is a Born event.

def missingEnergyMismatch(events, s, omegaMin):
    """Lab missing energy of the observed particles minus omega_1 + omega_3 [GeV]."""
    r = radiation(events, s, omegaMin)
    return observed(events, s).missingEnergy - (r.isrEnergy + r.fsrEnergy)


def missingMomentumMismatch(events, s, omegaMin):
    """k - e' - gamma - p' minus l1 + l3, x, y and z [GeV]."""
    r = radiation(events, s, omegaMin)
    missing = -(events[:, kColElectron] + events[:, kColPhoton] + events[:, kColProton]) - r.fsrMomentum
    missing[:, 2] += s.beamEnergy - r.isrEnergy
    return missing


def _atTheVertex(check):
    """A Born check of the hard vertex: the event in its Born layout (which
    tells where its final state was built), the electron k^' in the electron
    columns, the beam E^."""
    def vertexCheck(events, s, omegaMin):
        r = radiation(events, s, omegaMin)
        born = events[:, :-kRadiativeColumns].copy()
        born[:, kColElectron] = r.vertexElectron
        return check(born, dataclasses.replace(s, beamEnergy=r.vertexBeam))
    return vertexCheck


kRadiativeChecks = (
    ("missing energy against the ISR and FSR photon energies", "GeV", missingEnergyMismatch),
    ("missing momentum against the ISR and FSR photons", "GeV", missingMomentumMismatch),
    ("electron mass^2 at the vertex from photon and proton", "GeV^2", _atTheVertex(electronMass2)),
    ("photon mass^2 from the vertex electron and proton", "GeV^2", _atTheVertex(photonMass2)),
    ("proton mass^2 from the vertex electron and photon", "GeV^2", _atTheVertex(protonMass2)),
    ("vertex -q^2 (beam E^, electron e'/z3) against the Q2 column", "GeV^2", _atTheVertex(q2Mismatch)),
    ("vertex x_B against the xB column", "", _atTheVertex(xBMismatch)),
    ("t from the proton against the t column", "GeV^2", _atTheVertex(tMismatch)),
)


def radiativeChecks(omegaMin):
    """The checks of a radiative sample, in the form of reportphysics.runChecks."""
    def bind(check):
        return lambda events, s: check(events, s, omegaMin)
    return tuple((name, unit, bind(check)) for name, unit, check in kRadiativeChecks)


@dataclasses.dataclass
class Exclusivity:
    """The fiducial cross-sections of dvcstool without and with a missing-energy cut."""
    cut: float            # the cut on the lab missing energy [GeV]
    without: tuple        # sigma and its error [nb], without any exclusivity cut
    withCut: tuple        # sigma and its error [nb], E_miss <= cut
    eventsWithout: int    # fiducial events dvcstool counts without the cut
    eventsWithCut: int    # and with it
    command: str          # the dvcstool command with the cut

    @property
    def ratio(self):
        """sigma(cut)/sigma and its error, the events inside the cut being
        part of the whole: r = A/(A + B), A and B independent sums."""
        (total, totalError), (kept, keptError) = self.without, self.withCut
        lost = total - kept
        lostVariance = max(totalError**2 - keptError**2, 0.0)
        return kept / total, np.sqrt(lost**2 * keptError**2 + kept**2 * lostVariance) / total**2


def exclusivityOf(dvcstool, eventPath, weights, cut):
    """dvcstool weights of the event file at the weights' photon cuts and beam
    polarisation, without and with `cut` on the missing energy [GeV]. Weights
    made without an exclusivity cut are themselves the first."""
    base = [dvcstool, "weights", eventPath, "--min-photon-angle", repr(weights.minPhotonAngleDeg),
            "--min-photon-electron-angle", repr(weights.minPhotonElectronAngleDeg),
            "--beam-polarization", repr(weights.beamPolarization)]
    uncut = weights.maxMissingEnergy is None and weights.maxMissingMass2 is None
    found = [weights] if uncut else []
    runs = (("without", []), ("with", ["--max-missing-energy", repr(cut)]))
    with tempfile.TemporaryDirectory() as directory:
        for name, extra in runs[1:] if uncut else runs:
            path = os.path.join(directory, f"{name}.weights")
            try:
                done = subprocess.run(base + ["-o", path] + extra, capture_output=True, text=True, check=False)
            except OSError as error:
                raise ReportInputError(f"{dvcstool}: cannot run: {error.strerror}") from None
            if done.returncode != 0:
                reason = done.stderr.strip().splitlines()[-1] if done.stderr.strip() else f"exit {done.returncode}"
                raise ReportInputError(f"{dvcstool} weights failed on {eventPath}: {reason}")
            found.append(readWeights(path))
    return Exclusivity(cut=cut, without=found[0].sigmaFiducial, withCut=found[1].sigmaFiducial,
                       eventsWithout=found[0].fiducialEvents, eventsWithCut=found[1].fiducialEvents,
                       command=" ".join(base[1:] + extra))


def keptFraction(missingEnergy, wPhi, inside, cuts):
    """The fraction of the fiducial cross-section (sum of w_phi) with E_miss <= each cut."""
    total = np.sum(wPhi[inside])
    return np.array([np.sum(wPhi[inside & (missingEnergy <= c)]) for c in cuts]) / total


def summaryLines(events, weights, s, run, ratioCut, exclusivity):
    """The radiative lines of the text summary."""
    r = radiation(events, s, run.omegaMin)
    o = observed(events, s)
    inside = observedFiducial(events, s, run, weights, cuts=False)
    lines = [
        f"radiative corrections: the ceiling {run.ceiling:g} nb/GeV^4 of the run record; photons above "
        f"omega_min {run.omegaMin:g} GeV",
        f"ISR photons: {np.count_nonzero(r.isr)} events (the run record counts {run.isrPhotons}), FSR photons: "
        f"{np.count_nonzero(r.fsr)} (the run record counts {run.fsrPhotons}), no photon: "
        f"{np.count_nonzero(~r.isr & ~r.fsr)} of {len(events)}",
        "fiducial region on the observed variables (from the momenta and the nominal beam, inside the run's "
        f"Born box); the weighting's exclusivity cuts: missing energy "
        f"{'none' if weights.maxMissingEnergy is None else '%g GeV' % weights.maxMissingEnergy}, "
        f"missing mass^2 {'none' if weights.maxMissingMass2 is None else '%g GeV^2' % weights.maxMissingMass2}",
    ]
    kept = np.count_nonzero(inside & (o.missingEnergy <= ratioCut))
    if exclusivity is None:
        lines.append(f"fiducial cross-section with E_miss <= {ratioCut:g} GeV over without: needs dvcstool "
                     f"(give --dvcstool); the report selects {kept} and {np.count_nonzero(inside)} events")
    else:
        x = exclusivity
        ratio, error = x.ratio
        lines += [
            f"fiducial cross-section without an exclusivity cut: {x.without[0]:.6g} +- {x.without[1]:.2g} nb, "
            f"{x.eventsWithout} events (dvcstool)",
            f"fiducial cross-section with E_miss <= {x.cut:g} GeV: {x.withCut[0]:.6g} +- {x.withCut[1]:.2g} nb, "
            f"{x.eventsWithCut} events (dvcstool {x.command})",
            f"with the cut over without: {ratio:.4f} +- {error:.4f} (the report selects {kept} and "
            f"{np.count_nonzero(inside)} events)",
        ]
    return lines


def _logEdges(values, low=None):
    """Logarithmic bins over the positive values (from `low` if given), a
    decade wide at least; the top edge a hair above the largest value."""
    positive = values[values > 0]
    if low is None:
        low = positive.min() if len(positive) else 1.0
    top = positive.max() if len(positive) else low
    return np.geomspace(low, max(top * (1 + kTopEdgeMargin), low * reportpages.kLeastLogSpan), kLogBins + 1)


def _tail(axes, values, wPhi, inside, label, unit, differential):
    """The fiducial cross-section per unit of a positive variable on log-log
    axes, with the counts of the events on a second scale."""
    edges = _logEdges(values)
    sigma, _ = np.histogram(values[inside], bins=edges, weights=wPhi[inside])
    axes.stairs(sigma / np.diff(edges), edges, color=reportpages.kWeightedColour, lw=1.5,
                label=r"fiducial, weight $w_\phi$")
    axes.set_xscale("log")
    axes.set_yscale("log")
    axes.set_xlabel(f"{label} [{unit}]")
    axes.set_ylabel(differential)
    counts = axes.twinx()
    counts.hist(values, bins=edges, histtype="step", color=reportpages.kAllColour, lw=1.0)
    counts.set_yscale("log")
    counts.set_ylabel("events per bin", color=reportpages.kAllColour)
    axes.plot([], [], color=reportpages.kAllColour, lw=1.0, label="events with a photon (right scale)")
    return edges


def exclusivityPage(path, events, wPhi, insideNoCut, s, run, ratioCut, exclusivity):
    """The lab missing energy and the e' gamma X missing mass^2 of the events
    with a radiated photon, on logarithmic axes, and the fiducial
    cross-section kept by a missing-energy cut, with dvcstool's ratio."""
    r = radiation(events, s, run.omegaMin)
    o = observed(events, s)
    radiated = r.isr | r.fsr
    figure, axes = reportpages._figure(1, 3, (
        f"Exclusivity, {s.beam} beam of {s.beamEnergy:g} GeV: {np.count_nonzero(radiated)} of {len(events)} "
        f"events radiated a photon above {run.omegaMin:g} GeV"))
    panel = axes[0, 0]
    _tail(panel, o.missingEnergy[radiated], wPhi[radiated], insideNoCut[radiated],
          r"lab missing energy $E_{miss}$", "GeV", r"$d\sigma/dE_{miss}$ [nb/GeV]")
    panel.axvline(ratioCut, color="k", ls="--", label=f"cut {ratioCut:g} GeV")
    reportpages._legend(panel)

    panel = axes[0, 1]
    _tail(panel, o.missingMass2[radiated], wPhi[radiated], insideNoCut[radiated],
          r"$M_X^2(e'\gamma X) - M^2$", "GeV$^2$", r"$d\sigma/dM_X^2$ [nb/GeV$^2$]")
    reportpages._legend(panel)

    panel = axes[0, 2]
    cuts = np.geomspace(run.omegaMin, max(o.missingEnergy.max(), 10 * run.omegaMin), kCutPoints)
    panel.plot(cuts, keptFraction(o.missingEnergy, wPhi, insideNoCut, cuts), color=reportpages.kWeightedColour,
               label=r"fiducial events, their $w_\phi$")
    if exclusivity is not None:
        ratio, error = exclusivity.ratio
        panel.errorbar([exclusivity.cut], [ratio], yerr=[error], fmt="o", color="k",
                       label=f"dvcstool: {ratio:.3f} $\\pm$ {error:.3f} at {exclusivity.cut:g} GeV")
    panel.set_xscale("log")
    panel.set_xlabel(r"cut on $E_{miss}$ [GeV]")
    panel.set_ylabel(r"$\sigma(E_{miss} \leq$ cut$) / \sigma$")
    reportpages._legend(panel)
    return reportpages._save(figure, path)


def radiationPage(path, events, s, run):
    """The ISR and FSR photon energies, and the observed Q^2 and x_B against the vertex's."""
    r = radiation(events, s, run.omegaMin)
    o = observed(events, s)
    figure, axes = reportpages._figure(1, 3, (
        f"Radiation, {len(events)} events: {np.count_nonzero(r.isr)} with an ISR photon, "
        f"{np.count_nonzero(r.fsr)} with an FSR photon above {run.omegaMin:g} GeV"))
    panel = axes[0, 0]
    energies = np.concatenate([r.isrEnergy[r.isr], r.fsrEnergy[r.fsr]])
    edges = _logEdges(energies, run.omegaMin)
    panel.hist(r.isrEnergy[r.isr], bins=edges, histtype="step", lw=1.5, color="tab:green",
               label=r"ISR, $\omega_1 = (1 - z_1)E$")
    panel.hist(r.fsrEnergy[r.fsr], bins=edges, histtype="step", lw=1.5, color="tab:red",
               label=r"FSR, $\omega_3 = (1 - z_3)\hat E'$")
    panel.set_xscale("log")
    panel.set_yscale("log")
    panel.set_xlabel("photon energy [GeV]")
    panel.set_ylabel("events per bin")
    reportpages._legend(panel)
    for panel, vertex, seen, low, high, name in (
            (axes[0, 1], events[:, kColQ2], o.Q2, s.q2Min, s.q2Max, r"$Q^2$ [GeV$^2$]"),
            (axes[0, 2], events[:, kColXB], o.xB, run.xBMinFloor, s.xMaxCap, r"$x_B$")):
        span = (min(vertex.min(), seen.min()), max(vertex.max(), seen.max()))
        bins = np.linspace(*span, kMapBins + 1)
        mesh = reportpages._map(panel, vertex, seen, [bins, bins])
        figure.colorbar(mesh, ax=panel, label="events per cell")
        panel.plot(span, span, "k:", lw=0.8, label="observed = vertex")
        for edge in (low, high):
            panel.axhline(edge, color="k", ls="--", lw=1.0)
        panel.plot([], [], "k--", lw=1.0, label="the Born box, on the observed value")
        panel.set_xlabel(f"vertex {name}")
        panel.set_ylabel(f"observed {name}")
        reportpages._legend(panel)
    return reportpages._save(figure, path)
