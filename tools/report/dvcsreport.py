#!/usr/bin/python3
"""dvcsreport: a picture of an event sample. Reads the generator's event file
and the weights of `dvcstool weights`, writes one PNG page per group of plots
and a text summary with the run figures and the per-event checks."""

import argparse
import dataclasses
import os
import sys

import matplotlib

matplotlib.use("Agg")

import numpy as np  # noqa: E402

import reportpages  # noqa: E402
import reportradiative  # noqa: E402
import reportspin  # noqa: E402
from reportinput import ReportInputError, readSample  # noqa: E402
from reportphysics import (fiducial, kColHelicity, kColTargetSpin, kColVolume,  # noqa: E402
                           kTargetSpinEventColumns, runChecks)

# Relative rounding allowed when telling an event above the ceiling: twice the
# largest relative rounding (5e-10) of a weight written with 10 digits, so an
# event exactly at the ceiling is never counted.
kWeightRounding = 1e-9
# Summary file in the output directory.
kSummaryName = "summary.txt"


def parseArguments(argv):
    parser = argparse.ArgumentParser(
        prog="dvcsreport", description="Distributions and per-event checks of an event sample.")
    parser.add_argument("events", help="event file of the generator (eventravu_Vindle.out)")
    parser.add_argument("weights", help="weights file of 'dvcstool weights'")
    parser.add_argument("-o", "--output", default="report", help="output directory (default: report)")
    parser.add_argument("--dvcstool", help="dvcstool, which the report of a radiative sample runs on the event "
                        "file for its fiducial cross-sections with and without the missing-energy cut")
    parser.add_argument("--max-missing-energy", type=float, default=reportradiative.kDefaultMaxMissingEnergy,
                        help="a radiative sample: the cut on the lab missing energy of that ratio [GeV] "
                        "(default: %(default)g)")
    arguments = parser.parse_args(argv)
    if not (np.isfinite(arguments.max_missing_energy) and arguments.max_missing_energy > 0):
        parser.error(f"--max-missing-energy {arguments.max_missing_energy:g} is not a positive finite number")
    return arguments


def ceilingRatio(events, weights):
    """sigma-bar = w * N_trials / volume [nb/GeV^4] of every event."""
    with np.errstate(invalid="ignore", divide="ignore"):
        return weights.w * weights.trials / events[:, kColVolume]


# The caveat of a sum over the whole sampled region, as the export tool gives it.
kNotPhysical = ("(NOT a physical total: the region contains the collinear Bethe-Heitler peak, where "
                "the cross-section is not integrable; this sum grows with the sample size)")


def aboveCeiling(sigmaBar, sigmaCeiling):
    """Events whose sigma-bar exceeds the acceptance ceiling beyond the weights' rounding."""
    return sigmaBar > sigmaCeiling * (1 + kWeightRounding)


def summaryLines(eventPath, weightsPath, events, weights, above, inside, checks, ceiling):
    """The text summary: run figures, the ceiling [nb/GeV^4], then one line per check."""
    nonFinite = np.count_nonzero(~np.isfinite(events).all(axis=1))
    fiducial, fiducialError = weights.sigmaFiducial
    whole, wholeError = weights.sigmaWhole
    unweighted = weights.mode == "unweighted"
    if unweighted:
        helicity = events[:, kColHelicity]
        ceilingLine = (f"unweighted sample: {np.count_nonzero(helicity > 0)} events of beam helicity +1, "
                       f"{np.count_nonzero(helicity < 0)} of -1, {np.count_nonzero(helicity == 0)} unpolarised; "
                       f"{weights.aboveCeiling} above their majorant")
        if events.shape[1] == kTargetSpinEventColumns:
            tau = events[:, kColTargetSpin]
            ceilingLine += (f"; target spin state +1: {np.count_nonzero(tau > 0)} events, "
                            f"-1: {np.count_nonzero(tau < 0)}")
    else:
        ceilingLine = (f"above the ceiling of {ceiling:g} nb/GeV^4: {np.count_nonzero(above)}"
                       f" (the weights file counts {weights.aboveCeiling})")
    lines = [
        f"event file: {eventPath}",
        f"weights file: {weightsPath}",
        f"events: {len(events)}",
        f"trials: {weights.trials}",
        f"fiducial cross-section: {fiducial:.6g} +- {fiducialError:.2g} nb "
        f"(photon angle to the beam at least {weights.minPhotonAngleDeg:g} deg, "
        f"to the scattered electron at least {weights.minPhotonElectronAngleDeg:g} deg)",
        f"events outside the fiducial region: {len(events) - np.count_nonzero(inside)} of {len(events)}"
        f" (the weights file counts {weights.events - weights.fiducialEvents})",
        f"whole cross-section: {whole:.6g} +- {wholeError:.2g} nb {kNotPhysical}",
        f"beam polarization: {weights.beamPolarization:g}",
        f"beam lepton: {weights.settings.beam}",
        f"beam energy: {weights.settings.beamEnergy:g} GeV, target mass {weights.settings.targetMass:g} GeV",
        ceilingLine,
        f"events with a non-finite number: {nonFinite}",
        f"non-positive weights: w {np.count_nonzero(~(weights.w > 0))}, "
        f"w_phi {np.count_nonzero(~(weights.wPhi > 0))}",
        "",
        "checks per event; an event fails when its deviation exceeds the six-digit rounding",
        "of the written numbers it is computed from, propagated to first order:",
    ]
    for name, unit, deviation, tolerance, passed in checks:
        with np.errstate(invalid="ignore", divide="ignore"):
            ratio = np.abs(deviation) / tolerance
        ratio = ratio.max(axis=1) if ratio.ndim == 2 else ratio
        finite = np.abs(deviation[np.isfinite(deviation)])
        largest = finite.max() if len(finite) else float("nan")
        worst = np.nanmax(ratio) if np.isfinite(ratio).any() else float("nan")
        shownUnit = f" {unit}" if unit else ""
        lines.append(f"{name}: {np.count_nonzero(~passed)} failed of {len(passed)} "
                     f"(largest |deviation| {largest:.3g}{shownUnit}, {worst:.3g} times its tolerance)")
    return lines


def writeReport(eventPath, weightsPath, outputDirectory, dvcstool=None,
                maxMissingEnergy=reportradiative.kDefaultMaxMissingEnergy):
    """Reads both inputs, writes the pages and the summary; returns the written
    paths. A radiative sample adds its pages, and with `dvcstool` the
    fiducial cross-sections with and without `maxMissingEnergy` [GeV]."""
    events, weights = readSample(eventPath, weightsPath)
    settings, cut = weights.settings, weights.minPhotonAngleDeg
    unweighted = weights.mode == "unweighted"
    ceiling, drawn, region = settings.sigmaCeiling, settings, None
    if weights.radiative:
        # Columns 1-5 are the vertex, drawn in the widened box under the run's
        # own ceiling; the fiducial region lies on the observed variables.
        radiativeRun = reportradiative.radiativeRunOf(weights, weightsPath, eventPath)
        ceiling, drawn = radiativeRun.ceiling, reportradiative.vertexSettings(settings, radiativeRun)
        region = reportradiative.regionText(weights)
        inside = reportradiative.observedFiducial(events, settings, radiativeRun, weights)
        checks = runChecks(events, settings, reportradiative.radiativeChecks(radiativeRun.omegaMin))
        exclusivity = None if dvcstool is None else \
            reportradiative.exclusivityOf(dvcstool, eventPath, weights, maxMissingEnergy)
    else:
        inside = fiducial(events, cut, weights.minPhotonElectronAngleDeg)
        checks = runChecks(events, settings)
    # An unweighted sample has no ceiling: its events follow the cross-section.
    sigmaBar = np.zeros(len(events)) if unweighted else ceilingRatio(events, weights)
    above = np.zeros(len(events), dtype=bool) if unweighted else aboveCeiling(sigmaBar, ceiling)

    os.makedirs(outputDirectory, exist_ok=True)
    shown = np.isfinite(events).all(axis=1) & np.isfinite(weights.w) & np.isfinite(weights.wPhi)
    ev, w, wPhi, fid = events[shown], weights.w[shown], weights.wPhi[shown], inside[shown]
    weightSettings = dataclasses.replace(drawn, sigmaCeiling=ceiling)
    pages = (
        ("kinematics.png", lambda path: reportpages.kinematicsPage(path, ev, wPhi, fid, drawn, cut, region)),
        ("maps.png", lambda path: reportpages.mapsPage(path, ev, wPhi, fid, drawn)),
        ("final_state.png", lambda path: reportpages.finalStatePage(path, ev, wPhi, fid, cut)),
        ("weights.png",
         lambda path: reportpages.weightsPage(path, ev, w, wPhi, sigmaBar[shown], above[shown], weightSettings)),
    )
    if unweighted:
        pages = pages[:3]
    # A polarised target's spin tags: their asymmetry beside the model's.
    spinLines = []
    if unweighted and events.shape[1] == kTargetSpinEventColumns:
        spinRun = reportspin.spinRunOf(settings, weights.text)
        asymmetry = reportspin.targetSpinAsymmetry(ev, spinRun)
        spinLines = reportspin.summaryLines(asymmetry, spinRun)
        pages += (("target_spin.png", lambda path: reportspin.spinPage(path, asymmetry, spinRun)),)
    radiativeLines = []
    if weights.radiative:
        noCut = reportradiative.observedFiducial(ev, settings, radiativeRun, weights, cuts=False)
        radiativeLines = reportradiative.summaryLines(ev, weights, settings, radiativeRun,
                                                      maxMissingEnergy, exclusivity)
        pages += (("exclusivity.png", lambda path: reportradiative.exclusivityPage(
                      path, ev, wPhi, noCut, settings, radiativeRun, maxMissingEnergy, exclusivity)),
                  ("radiation.png", lambda path: reportradiative.radiationPage(path, ev, settings, radiativeRun)))
    written = []
    for name, draw in pages:
        path = os.path.join(outputDirectory, name)
        draw(path)
        written.append(path)
    summaryPath = os.path.join(outputDirectory, kSummaryName)
    with open(summaryPath, "w", encoding="utf-8") as stream:
        stream.write("\n".join(summaryLines(eventPath, weightsPath, events, weights, above, inside, checks, ceiling)
                                + spinLines + radiativeLines) + "\n")
    written.append(summaryPath)
    return written


def main(argv=None):
    arguments = parseArguments(argv)
    try:
        written = writeReport(arguments.events, arguments.weights, arguments.output, arguments.dvcstool,
                              arguments.max_missing_energy)
    except ReportInputError as error:
        print(f"dvcsreport: {error}", file=sys.stderr)
        return 1
    except OSError as error:
        print(f"dvcsreport: {error.filename or arguments.output}: {error.strerror}", file=sys.stderr)
        return 1
    print(f"dvcsreport: wrote {', '.join(written)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
