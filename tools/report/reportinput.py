"""Readers of the two inputs of the sample report: the generator's event file
and the weights file of `dvcstool weights`. Every fault of an input raises
ReportInputError with the file name, the line where it applies and the reason."""

import dataclasses
import json
import os

import numpy as np

from reportphysics import (Settings, kEventColumns, kRadiativeEventColumns, kTargetSpinEventColumns,
                           kUnweightedEventColumns)

# First line of a weights file, and the version of its layout (docs/formats.md).
kWeightsSignature = "# dvcstool weights"
kWeightsFormatVersion = 3
# Header keys of a weights file that the report reads, and the number of
# values each carries; the settings among them under the keys of the run
# record. The header holds more settings, which the report does not need.
kWeightsHeader = {
    "format_version": 1,
    "trials": 1,
    "events": 1,
    "above_ceiling": 1,
    "weighting_min_photon_angle_deg": 1,
    "weighting_min_photon_electron_angle_deg": 1,
    "weighting_beam_polarization": 1,
    "sigma_whole_nb": 2,
    "sigma_fiducial_nb": 2,
    "fiducial_events": 1,
    "beam_energy_gev": 1,
    "target_mass_gev": 1,
    "sigma_ceiling_nb_per_gev4": 1,
    "q2_min_gev2": 1,
    "q2_max_gev2": 1,
    "w2_min_gev2": 1,
    "xb_max_cap": 1,
    "t_low_floor_gev2": 1,
    "edge_margin": 1,
}
kIntegerKeys = ("format_version", "trials", "events", "above_ceiling", "fiducial_events")
# Header keys that must hold a positive number.
kPositiveKeys = ("beam_energy_gev", "target_mass_gev", "sigma_ceiling_nb_per_gev4", "xb_max_cap", "q2_min_gev2")
# Header keys that hold one word of a set, with the value of weights files
# written before the key existed (no mode: weighted; no beam: electron, the
# only beam of those runs).
kWordKeys = {"mode": (("weighted", "unweighted"), "weighted"), "beam": (("electron", "positron"), "electron"),
             "radiative": (("true", "false"), "false")}
# Header keys of the weighting's exclusivity cuts, a number or null (no cut;
# files written before the keys existed had none).
kCutKeys = ("weighting_max_missing_energy_gev", "weighting_max_missing_mass2_gev2")


class ReportInputError(Exception):
    """An input of the report that cannot be used; the text says which and why."""


@dataclasses.dataclass
class WeightTable:
    """The weights file: run figures from its header and one row per event."""
    trials: int                      # trials of the run
    events: int                      # events the header announces
    aboveCeiling: int                # events the export tool found above the ceiling
    minPhotonAngleDeg: float         # fiducial cut on the photon's angle to the beam [deg]
    minPhotonElectronAngleDeg: float  # fiducial cut on the photon's angle to the scattered electron [deg]
    beamPolarization: float          # beam polarisation the weights assume
    sigmaWhole: tuple                # cross-section of the whole region and its error [nb]
    sigmaFiducial: tuple             # fiducial cross-section and its error [nb]
    fiducialEvents: int              # events the export tool found inside the fiducial region
    settings: Settings               # beam, target, ceiling and region of the run
    w: np.ndarray                    # event weight [nb]
    wPhi: np.ndarray                 # azimuth-restoring event weight [nb]
    mode: str = "weighted"           # "unweighted": events with a common weight
    radiative: bool = False          # a sample with QED radiative corrections
    # The weighting's exclusivity cuts on the observed particles, None where
    # not made: lab missing energy [GeV], e' gamma X missing mass^2 - M^2 [GeV^2].
    maxMissingEnergy: object = None
    maxMissingMass2: object = None
    # The runs of the sample, one (trials, events, generator, seed) each.
    runs: list = dataclasses.field(default_factory=list)
    # The header's values by key, as read.
    header: dict = dataclasses.field(default_factory=dict)
    # Every header key's text as written ("# key value..."), the settings the
    # report does not read itself among them.
    text: dict = dataclasses.field(default_factory=dict)


def _openText(path):
    try:
        return open(path, encoding="ascii", errors="strict")
    except OSError as error:
        raise ReportInputError(f"{path}: {error.strerror}") from None


def _readLines(path):
    with _openText(path) as stream:
        try:
            return stream.read().splitlines()
        except UnicodeDecodeError:
            raise ReportInputError(f"{path}: not a text file (bytes outside ASCII)") from None
        except OSError as error:
            raise ReportInputError(f"{path}: {error.strerror}") from None


def _numbers(path, lineNumber, fields):
    values = []
    for field in fields:
        try:
            values.append(float(field))
        except ValueError:
            raise ReportInputError(f"{path}:{lineNumber}: '{field}' is not a number") from None
    return values


def eventColumns(weights):
    """The numbers an event line of the sample these weights are of may have,
    as its layout (set by the run's mode and corrections, docs/formats.md)
    gives them: 15 a weighted line, 17 one with radiative corrections (1 - z1
    and 1 - z3 last), 16 an unweighted one (weight factor and beam helicity
    last) or 17 on a polarised target (its target spin state last)."""
    if weights.radiative:
        return (kRadiativeEventColumns,)
    if weights.mode == "unweighted":
        return (kUnweightedEventColumns, kTargetSpinEventColumns)
    return (kEventColumns,)


def readEvents(path, columns=(kEventColumns, kUnweightedEventColumns, kTargetSpinEventColumns)):
    """The event file as an (n, m) array, one row per line, m one of `columns`
    and the same on every line."""
    rows = []
    for lineNumber, line in enumerate(_readLines(path), start=1):
        fields = line.split()
        expected = len(rows[0]) if rows else (len(fields) if len(fields) in columns else columns[0])
        if len(fields) != expected:
            raise ReportInputError(f"{path}:{lineNumber}: {len(fields)} numbers where an event line has {expected}")
        rows.append(_numbers(path, lineNumber, fields))
    if not rows:
        raise ReportInputError(f"{path}: no events")
    return np.array(rows)


def _cut(path, text, key):
    """An exclusivity cut of the header: a positive finite number, or None for null or no key."""
    value = text.get(key, "null")
    if value == "null":
        return None
    number = _numbers(path, "header", value.split())
    if len(number) != 1 or not (np.isfinite(number[0]) and number[0] > 0):
        raise ReportInputError(f"{path}: '{key}' {value} is not a positive finite number or null")
    return number[0]


def _headerValues(path, lineNumber, key, fields):
    if len(fields) != kWeightsHeader[key]:
        raise ReportInputError(
            f"{path}:{lineNumber}: '{key}' takes {kWeightsHeader[key]} value(s), found {len(fields)}")
    if key in kIntegerKeys:
        try:
            value = int(fields[0])
        except ValueError:
            raise ReportInputError(f"{path}:{lineNumber}: '{key}' must be a whole number") from None
        if value < 0:
            raise ReportInputError(f"{path}:{lineNumber}: '{key}' is negative")
        return value
    values = _numbers(path, lineNumber, fields)
    if not np.isfinite(values).all() or (key in kPositiveKeys and not values[0] > 0):
        raise ReportInputError(f"{path}:{lineNumber}: '{key}' {' '.join(fields)} is not a "
                               f"{'positive ' if key in kPositiveKeys else ''}finite number")
    return values[0] if len(values) == 1 else tuple(values)


def readWeights(path):
    """The weights file of the export tool, its rows numbered 1, 2, ... in order."""
    lines = _readLines(path)
    if not lines or lines[0].strip() != kWeightsSignature:
        raise ReportInputError(f"{path}: not a weights file (first line is not '{kWeightsSignature}')")
    header, rows, runs, text = {}, [], [], {}
    for lineNumber, line in enumerate(lines[1:], start=2):
        fields = line.split()
        if not fields:
            continue
        if fields[0] == "#":
            if rows:
                raise ReportInputError(f"{path}:{lineNumber}: header line after the first weight")
            if len(fields) > 2 and fields[1] != "run":
                text[fields[1]] = " ".join(fields[2:])
            if len(fields) == 3 and fields[1] in kWordKeys:
                if fields[2] not in kWordKeys[fields[1]][0]:
                    raise ReportInputError(f"{path}:{lineNumber}: unknown {fields[1]} '{fields[2]}'")
                header[fields[1]] = fields[2]
            elif len(fields) >= 7 and fields[1] == "run":
                runs.append((fields[3], fields[4], fields[5], fields[6]))
            elif len(fields) > 1 and fields[1] in kWeightsHeader:
                header[fields[1]] = _headerValues(path, lineNumber, fields[1], fields[2:])
            continue
        # Event, w, w_phi and the event's source (run and line); files of
        # older versions of the tool end after w_phi, those of a weighted
        # sample on a polarised target add w_phi of target spin state -1.
        if len(fields) not in (3, 5, 6):
            raise ReportInputError(
                f"{path}:{lineNumber}: {len(fields)} fields where a weight line has 5 "
                "(event, w, w_phi, run, line)")
        if fields[0] != str(len(rows) + 1):
            raise ReportInputError(
                f"{path}:{lineNumber}: event number {fields[0]} where {len(rows) + 1} comes next")
        rows.append(_numbers(path, lineNumber, fields[1:3]))
    if header.get("format_version") != kWeightsFormatVersion:
        found = header.get("format_version", "none")
        raise ReportInputError(
            f"{path}: weights file layout {found}, the report reads {kWeightsFormatVersion}: write it again with "
            "this version of dvcstool")
    missing = [key for key in kWeightsHeader if key not in header]
    if missing:
        raise ReportInputError(f"{path}: header lacks '# {missing[0]}'")
    if not header["q2_min_gev2"] < header["q2_max_gev2"]:
        raise ReportInputError(
            f"{path}: the Q^2 range [{header['q2_min_gev2']}, {header['q2_max_gev2']}] GeV^2 is empty or reversed")
    if header["events"] != len(rows):
        raise ReportInputError(
            f"{path}: header announces {header['events']} events, the file has {len(rows)} weight lines")
    if header["trials"] < len(rows):
        raise ReportInputError(f"{path}: {header['trials']} trials cannot give {len(rows)} events")
    cuts = [_cut(path, text, key) for key in kCutKeys]
    table = np.array(rows).reshape(-1, 2)
    return WeightTable(
        trials=header["trials"], events=header["events"], aboveCeiling=header["above_ceiling"],
        minPhotonAngleDeg=header["weighting_min_photon_angle_deg"],
        minPhotonElectronAngleDeg=header["weighting_min_photon_electron_angle_deg"],
        beamPolarization=header["weighting_beam_polarization"],
        sigmaWhole=header["sigma_whole_nb"], sigmaFiducial=header["sigma_fiducial_nb"],
        fiducialEvents=header["fiducial_events"],
        settings=Settings(
            beamEnergy=header["beam_energy_gev"], targetMass=header["target_mass_gev"],
            sigmaCeiling=header["sigma_ceiling_nb_per_gev4"], q2Min=header["q2_min_gev2"],
            q2Max=header["q2_max_gev2"], w2Min=header["w2_min_gev2"], xMaxCap=header["xb_max_cap"],
            tLowFloor=header["t_low_floor_gev2"], edgeMargin=header["edge_margin"],
            beam=header.get("beam", kWordKeys["beam"][1])),
        w=table[:, 0], wPhi=table[:, 1], mode=header.get("mode", kWordKeys["mode"][1]),
        radiative=header.get("radiative", kWordKeys["radiative"][1]) == "true", maxMissingEnergy=cuts[0],
        maxMissingMass2=cuts[1], runs=runs, text=text, header=header)


def readSample(eventPath, weightsPath):
    """Both inputs, checked to describe the same events."""
    weights = readWeights(weightsPath)
    # Its lines have 18 numbers (docs/formats.md), which the pages do not read.
    if weights.radiative and weights.mode == "unweighted":
        raise ReportInputError(f"{weightsPath}: an unweighted sample with radiative corrections: the report does "
                               "not draw these yet")
    events = readEvents(eventPath)
    if events.shape[1] not in eventColumns(weights):
        what = "radiative" if weights.radiative else weights.mode
        raise ReportInputError(
            f"{weightsPath}: weights of the {what} mode, but {eventPath} has {events.shape[1]} columns")
    if len(events) != weights.events:
        raise ReportInputError(
            f"{weightsPath}: {weights.events} events, but {eventPath} has {len(events)}")
    _requireWeightsOfTheRun(eventPath, weightsPath, weights)
    return events, weights


# Settings of the weights header, by their record keys, that the run record
# beside the event file must agree with.
kComparedSettings = ("beam_energy_gev", "target_mass_gev", "sigma_ceiling_nb_per_gev4", "q2_min_gev2",
                     "q2_max_gev2", "w2_min_gev2", "xb_max_cap", "t_low_floor_gev2", "edge_margin")


def _requireWeightsOfTheRun(eventPath, weightsPath, weights):
    """With a run record beside the event file: the weights must be those of
    its run (one of their runs: trials, events, generator and seed) and of
    its settings. Without one there is nothing to compare beyond the counts."""
    recordPath = eventPath + ".json"
    if not os.path.lexists(recordPath):
        return
    try:
        with open(recordPath, encoding="utf-8") as stream:
            record = json.load(stream)
        counts, settings = record["counts"], record["settings"]
        run = (str(counts["trials"]), str(counts["accepted"]), str(record["generator"]), str(record["seed"]))
    except OSError as error:
        raise ReportInputError(f"{recordPath}: cannot read: {error.strerror}") from None
    except (ValueError, KeyError, TypeError):
        raise ReportInputError(f"{recordPath}: not the record of a finished run") from None
    named = f"the run {run[2]} seed {run[3]} of {run[0]} trials and {run[1]} events (its record {recordPath})"
    if weights.runs and run not in weights.runs:
        theirs = "; ".join(f"{g} seed {s} of {t} trials and {e} events" for t, e, g, s in weights.runs)
        raise ReportInputError(f"{weightsPath}: the weights of {theirs}, but {eventPath} is {named}: give the "
                               "weights written for these events")
    for key in kComparedSettings:
        if key in settings and key in weights.header and float(settings[key]) != float(weights.header[key]):
            raise ReportInputError(f"{weightsPath}: weights of {key} {weights.header[key]}, but {eventPath} is "
                                   f"{named} with {key} {settings[key]}: give the weights written for these events")
