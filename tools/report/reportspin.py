"""The target-spin asymmetry of an unweighted sample on a polarised target:
the mean spin tag <tau> in phi bins beside P_t times the model's asymmetry at
each event's own kinematics, beam helicity and electron azimuth. The model
comes from the module tostrel (tools/python, on PYTHONPATH); without it only
the sample's side is given."""

import dataclasses

import matplotlib.pyplot as plt
import numpy as np

from reportphysics import kColElectron, kColHelicity, kColPhiBeam, kColPhiHadron, kColQ2, kColT, kColTargetSpin, kColXB

# Bins of the Trento angle phi over [0, 2 pi).
kPhiBins = 12


@dataclasses.dataclass
class SpinRun:
    """What the asymmetry needs of the run, from the weights file's header."""
    beamEnergy: float         # [GeV]
    beam: str                 # "electron" or "positron"
    beamPolarization: float   # P_b (0 for an unpolarised beam)
    targetPolarization: float # P_t
    direction: str            # "longitudinal" or "transverse"
    azimuthDeg: float         # a transverse spin's laboratory azimuth [deg]
    cff: str                  # the model's switches
    formulas: str
    dTerm: bool


def spinRunOf(settings, header):
    """The SpinRun of a weights file's settings and its header's other keys."""
    def number(key, default=0.0):
        text = header.get(key, "null")
        return default if text == "null" else float(text)
    return SpinRun(beamEnergy=settings.beamEnergy, beam=settings.beam, beamPolarization=number("beam_polarization"),
                   targetPolarization=number("target_polarization"),
                   direction=header.get("target_direction", "longitudinal"),
                   azimuthDeg=number("target_azimuth_deg"), cff=header.get("cff_model", "km15"),
                   formulas=header.get("formulas", "exact"), dTerm=header.get("d_term", "true") == "true")


def spinDirection(run):
    """The unit vector of the target's spin in the laboratory, z along the beam."""
    if run.direction == "longitudinal":
        return np.array([0.0, 0.0, 1.0])
    azimuth = np.radians(run.azimuthDeg)
    return np.array([np.cos(azimuth), np.sin(azimuth), 0.0])


def modelAsymmetry(events, run):
    """P_t times the model's (sigma(+S) - sigma(-S)) / (sigma(+S) + sigma(-S)) at
    every event, in its beam helicity state, with S = P_t n; None without tostrel."""
    try:
        import tostrel
    except ImportError:
        return None
    spin = run.targetPolarization * spinDirection(run)
    asymmetry = np.zeros(len(events))
    # The module takes one beam helicity a call: the events of each state.
    for state in np.unique(events[:, kColHelicity]):
        e = events[events[:, kColHelicity] == state]

        def sigma(sign):
            return tostrel.sigma(e[:, kColXB], e[:, kColQ2], e[:, kColT], e[:, kColPhiHadron],
                                 beam_energy=run.beamEnergy, helicity=float(state) * run.beamPolarization,
                                 charge=1 if run.beam == "positron" else -1, cff=run.cff, formulas=run.formulas,
                                 d_term=run.dTerm, degrees=False, phi_e=e[:, kColPhiBeam],
                                 target_spin=tuple(sign * spin))
        plus, minus = sigma(1.0), sigma(-1.0)
        asymmetry[events[:, kColHelicity] == state] = (plus - minus) / (plus + minus)
    return asymmetry


def spinAzimuth(events, run):
    """phi_S, the spin's Trento azimuth about the virtual photon of each event,
    from its momenta: z along q1 = k - k', x along the beam's part transverse to it."""
    beam = np.array([0.0, 0.0, run.beamEnergy])
    q = beam - events[:, kColElectron]
    z = q / np.linalg.norm(q, axis=1)[:, None]
    x = beam - (z @ beam)[:, None] * z
    x /= np.linalg.norm(x, axis=1)[:, None]
    y = np.cross(z, x)
    n = spinDirection(run)
    return np.arctan2(y @ n, x @ n)


@dataclasses.dataclass
class SpinAsymmetry:
    """The sample's <tau> per phi bin with its binomial error, the model's
    expectation (None without tostrel), and the amplitude of the leading
    harmonic: sin(phi) for a longitudinal target, sin(phi - phi_S) for a
    transverse one, fitted to the tags as tau = A h."""
    edges: np.ndarray
    sample: np.ndarray
    error: np.ndarray
    model: object
    harmonic: str
    amplitude: float
    amplitudeError: float
    modelAmplitude: object


def targetSpinAsymmetry(events, run):
    tau = events[:, kColTargetSpin]
    phi = events[:, kColPhiHadron]
    expected = modelAsymmetry(events, run)
    edges = np.linspace(0.0, 2.0 * np.pi, kPhiBins + 1)
    index = np.clip(np.digitize(phi, edges) - 1, 0, kPhiBins - 1)
    counts = np.bincount(index, minlength=kPhiBins)
    with np.errstate(invalid="ignore", divide="ignore"):
        sample = np.bincount(index, weights=tau, minlength=kPhiBins) / counts
        error = np.sqrt((1.0 - sample**2) / counts)
        model = None if expected is None else np.bincount(index, weights=expected, minlength=kPhiBins) / counts
    longitudinal = run.direction == "longitudinal"
    h = np.sin(phi) if longitudinal else np.sin(phi - spinAzimuth(events, run))
    norm = np.sum(h * h)
    # The tags' variance given each event: 1 - <tau>^2, the model's where known.
    variance = 1.0 - (expected**2 if expected is not None else np.full(len(tau), np.mean(tau) ** 2))
    return SpinAsymmetry(edges=edges, sample=sample, error=error, model=model,
                         harmonic="sin(phi)" if longitudinal else "sin(phi - phi_S)",
                         amplitude=float(np.sum(tau * h) / norm),
                         amplitudeError=float(np.sqrt(np.sum(h * h * variance)) / norm),
                         modelAmplitude=None if expected is None else float(np.sum(expected * h) / norm))


def summaryLines(asymmetry, run):
    """The asymmetry in the text summary."""
    a = asymmetry
    lines = [f"target-spin asymmetry <tau> in phi bins ({run.direction} target, P_t {run.targetPolarization:g}"
             f"{', azimuth %g deg' % run.azimuthDeg if run.direction == 'transverse' else ''}; "
             + ("sample, P_t x model at each event):" if a.model is not None else
                "sample; the model needs the module tostrel on PYTHONPATH):")]
    for k in range(kPhiBins):
        model = f"  {a.model[k]:+.4f}" if a.model is not None else ""
        lines.append(f"  phi {np.degrees(a.edges[k]):5.1f}-{np.degrees(a.edges[k + 1]):5.1f} deg: "
                     f"{a.sample[k]:+.4f} +- {a.error[k]:.4f}{model}")
    model = f", model {a.modelAmplitude:+.4f}" if a.modelAmplitude is not None else ""
    lines.append(f"target-spin {a.harmonic} amplitude: sample {a.amplitude:+.4f} +- {a.amplitudeError:.4f}{model}")
    return lines


def spinPage(path, asymmetry, run):
    """The asymmetry against phi, the sample's points with their errors and the model's expectation."""
    a = asymmetry
    centres = np.degrees(0.5 * (a.edges[:-1] + a.edges[1:]))
    figure, axes = plt.subplots(figsize=(7, 4.5))
    axes.errorbar(centres, a.sample, yerr=a.error, fmt="o", color="k", label="sample <tau>")
    if a.model is not None:
        axes.step(np.degrees(a.edges), np.append(a.model, a.model[-1]), where="post", color="C3",
                  label="P_t x model at the events")
    axes.axhline(0.0, color="0.6", lw=0.8)
    axes.set_xlabel("phi [deg]")
    axes.set_ylabel("<tau>")
    axes.set_title(f"target-spin asymmetry, {run.direction} target, P_t {run.targetPolarization:g}, "
                   f"{run.beam} beam P_b {run.beamPolarization:g}")
    axes.legend()
    figure.tight_layout()
    figure.savefig(path)
    plt.close(figure)
