"""Tests of the sample report: the pages it writes, its summary counts, the
tolerances of its per-event checks and its handling of bad input."""

import contextlib
import io
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import zlib

kHere = os.path.dirname(os.path.abspath(__file__))
kToolDirectory = os.path.join(kHere, "..", "..", "tools", "report")
sys.path[:0] = [kToolDirectory, kHere]

import matplotlib  # noqa: E402

matplotlib.use("Agg")
import matplotlib.image  # noqa: E402
import numpy as np  # noqa: E402

from matplotlib.backends.backend_agg import FigureCanvasAgg  # noqa: E402
from matplotlib.transforms import Bbox  # noqa: E402

import dvcsreport  # noqa: E402
import reportfixture  # noqa: E402
import reportinput  # noqa: E402
import reportpages  # noqa: E402
import reportphysics as physics  # noqa: E402

kEvents = 120
kTrials = 4000
kSeed = 20240611
# The line whose energy balance is broken: pz moved from the photon to the proton
# [GeV], which keeps the momentum balance and moves the energy by about
# 1e-3 * (cos theta_photon - v_z,proton), some 40 times its rounding tolerance.
kBrokenLine = 17
kMovedPz = 1e-3
# The line with a proton component that is not a number, as glibc writes it.
kNanLine = 40
# sigma-bar of the events at and above the ceiling [nb/GeV^4]; the others sit at 20.
kSigmaBar = {3: 20.0, 5: 20.001, 6: 20.0 * (1 + 3e-9), 8: 500.0, 9: 1e4}
kAboveCeiling = 4          # all of kSigmaBar but the event at exactly 20
# Events of the fixture with the photon less than its cut of 2 deg from the
# beam (a property of the seeded sample, checked in testRunFigures).
kOutside = 4
kPages = ("kinematics.png", "maps.png", "final_state.png", "weights.png")
kPngSignature = b"\x89PNG\r\n\x1a\n"

kCheckNames = [name for name, _, _ in physics.kChecks]
kSettings = reportfixture.kSettings
kEnergy, kMomentum, kElectronMass, kPhotonMass, kProtonMass, kQ2, kXB, kT = kCheckNames


def cleanSample():
    """The fixture events as written and read back, and the full-precision ones."""
    full = reportfixture.sampleEvents(np.random.default_rng(kSeed), kEvents)
    return reportfixture.written(full), full


def fixtureFiles(directory):
    """Writes the fixture event and weights files; returns their paths."""
    events, _ = cleanSample()
    lines = [reportfixture.eventLine(row) for row in events]
    broken = events[kBrokenLine].copy()
    broken[physics.kColPhoton.start + 2] -= kMovedPz
    broken[physics.kColProton.start + 2] += kMovedPz
    lines[kBrokenLine] = reportfixture.eventLine(broken)
    fields = lines[kNanLine].split()
    fields[physics.kColProton.start] = "-nan"
    lines[kNanLine] = " ".join(fields) + "\n"
    eventPath = os.path.join(directory, "events.out")
    with open(eventPath, "w") as stream:
        stream.writelines(lines)

    sigmaBar = np.full(kEvents, 20.0)
    for index, value in kSigmaBar.items():
        sigmaBar[index] = value
    weightsPath = os.path.join(directory, "events.weights")
    with open(weightsPath, "w") as stream:
        stream.write(reportfixture.weightsText(
            events[:, physics.kColVolume], sigmaBar, kTrials, 1 + 0.3 * np.cos(events[:, physics.kColPhiHadron]),
            {"fiducial_events": kEvents - kOutside}))
    return eventPath, weightsPath


class ReportOnFixture(unittest.TestCase):
    """The command run once on the fixture sample."""

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        eventPath, weightsPath = fixtureFiles(cls.directory.name)
        cls.output = os.path.join(cls.directory.name, "report")
        cls.completed = subprocess.run(
            [sys.executable, os.path.join(kToolDirectory, "dvcsreport.py"), eventPath, weightsPath,
             "-o", cls.output], capture_output=True, text=True, env=dict(os.environ, PYTHONDONTWRITEBYTECODE="1"))
        summaryPath = os.path.join(cls.output, "summary.txt")
        cls.summary = ""
        if os.path.exists(summaryPath):
            with open(summaryPath) as stream:
                cls.summary = stream.read()

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def testRunsCleanly(self):
        self.assertEqual(self.completed.returncode, 0, self.completed.stderr)
        self.assertEqual(self.completed.stderr, "")

    def testPagesAreValidPngsWithContent(self):
        for name in kPages:
            with self.subTest(page=name):
                path = os.path.join(self.output, name)
                with open(path, "rb") as stream:
                    data = stream.read()
                self.assertEqual(data[:8], kPngSignature)
                length, kind = struct.unpack(">I4s", data[8:16])
                self.assertEqual((kind, length), (b"IHDR", 13))
                width, height = struct.unpack(">II", data[16:24])
                crc, = struct.unpack(">I", data[29:33])
                self.assertEqual(crc, zlib.crc32(data[12:29]), "IHDR checksum")
                self.assertGreater(min(width, height), 300)
                pixels = matplotlib.image.imread(path)[..., :3]
                self.assertEqual(pixels.shape[:2], (height, width))
                # A page of plots: a few per cent of its pixels drawn, not one colour.
                drawn = np.any(pixels < 0.9, axis=2).mean()
                self.assertGreater(drawn, 0.02)
                self.assertGreater(pixels.std(), 0.05)

    def summaryValue(self, label):
        match = re.search(rf"^{re.escape(label)}: (.*)$", self.summary, re.MULTILINE)
        self.assertIsNotNone(match, f"summary lacks '{label}'")
        return match.group(1)

    def testRunFigures(self):
        self.assertEqual(self.summaryValue("events"), str(kEvents))
        self.assertEqual(self.summaryValue("trials"), str(kTrials))
        self.assertTrue(self.summaryValue("fiducial cross-section").startswith("3.125 +- 0.062 nb"))
        self.assertTrue(self.summaryValue("whole cross-section").startswith("12.5 +- 0.25 nb"))
        self.assertEqual(self.summaryValue("above the ceiling of 20 nb/GeV^4"),
                         f"{kAboveCeiling} (the weights file counts {kAboveCeiling})")
        self.assertEqual(self.summaryValue("events with a non-finite number"), "1")
        events, _ = cleanSample()
        angles = physics.photonAngleDeg(events)
        self.assertEqual(np.count_nonzero(angles < 2), kOutside)
        self.assertEqual(self.summaryValue("events outside the fiducial region"),
                         f"{kOutside} of {kEvents} (the weights file counts {kOutside})")
        self.assertIn("(NOT a physical total: the region contains the collinear Bethe-Heitler peak",
                      self.summaryValue("whole cross-section"))

    def testCheckCounts(self):
        # The broken line fails every check that uses the photon's or the
        # proton's energy; the -nan proton every check that reads the proton.
        expected = {kEnergy: 2, kMomentum: 1, kElectronMass: 2, kPhotonMass: 2, kProtonMass: 1,
                    kQ2: 0, kXB: 0, kT: 2}
        for name, count in expected.items():
            with self.subTest(check=name):
                self.assertTrue(self.summaryValue(name).startswith(f"{count} failed of {kEvents} "),
                                self.summaryValue(name))


class SettingsFromTheWeightsFile(unittest.TestCase):
    """The beam, target and ceiling are the weights file's, not the report's own."""

    def testChecksUseTheBeamOfTheHeader(self):
        with tempfile.TemporaryDirectory() as directory:
            eventPath, weightsPath = fixtureFiles(directory)
            with open(weightsPath) as stream:
                text = stream.read()
            # 1e-3 relative more beam energy: every event misses the energy
            # balance by ~6 MeV, hundreds of times its rounding tolerance.
            with open(weightsPath, "w") as stream:
                stream.write(text.replace("# beam_energy_gev 5.75\n", "# beam_energy_gev 5.75575\n")
                             .replace("# beam electron\n", "# beam positron\n")
                             .replace("# sigma_ceiling_nb_per_gev4 20.0\n", "# sigma_ceiling_nb_per_gev4 600\n"))
            output = os.path.join(directory, "report")
            with contextlib.redirect_stderr(io.StringIO()) as error, contextlib.redirect_stdout(io.StringIO()):
                status = dvcsreport.main([eventPath, weightsPath, "-o", output])
            self.assertEqual(status, 0, error.getvalue())
            with open(os.path.join(output, "summary.txt")) as stream:
                summary = stream.read()
        self.assertIn(f"\n{kEnergy}: {kEvents} failed of {kEvents} ", summary)
        self.assertIn("\nbeam lepton: positron\nbeam energy: 5.75575 GeV, target mass 0.938272 GeV\n", summary)
        # Only the sigma-bar of 1e4 nb/GeV^4 lies above a ceiling of 600.
        self.assertIn(f"\nabove the ceiling of 600 nb/GeV^4: 1 (the weights file counts {kAboveCeiling})\n",
                      summary)


    def testAWeightsFileWithoutTheBeamIsOfAnElectronRun(self):
        # Files of the tool from before positron runs have no '# beam' line.
        with tempfile.TemporaryDirectory() as directory:
            eventPath, weightsPath = fixtureFiles(directory)
            with open(weightsPath) as stream:
                text = stream.read()
            self.assertIn("# beam electron\n", text)
            with open(weightsPath, "w") as stream:
                stream.write(text.replace("# beam electron\n", ""))
            self.assertEqual(reportinput.readWeights(weightsPath).settings.beam, "electron")


class ReportPages(unittest.TestCase):
    """The pages drawn from the fixture, read back from their figures. The cut
    sits at the median photon angle, and the events outside it carry weights a
    million times larger: a weighted panel that took them in would show it."""

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        events, _ = cleanSample()
        cls.events = events
        cls.cut = float(np.median(physics.photonAngleDeg(events)))
        cls.inside = physics.fiducial(events, cls.cut)
        cls.wPhi = np.random.default_rng(kSeed + 1).uniform(0.5e-3, 1.5e-3, kEvents)
        cls.wPhi[~cls.inside] *= 1e6
        sigmaBar = np.full(kEvents, 20.0)
        sigmaBar[:kAboveCeiling] = 500.0
        path = lambda name: os.path.join(cls.directory.name, name)  # noqa: E731
        cls.pages = {
            "kinematics": reportpages.kinematicsPage(path("k.png"), events, cls.wPhi, cls.inside, kSettings,
                                                     cls.cut),
            "maps": reportpages.mapsPage(path("m.png"), events, cls.wPhi, cls.inside, kSettings),
            "final_state": reportpages.finalStatePage(path("f.png"), events, cls.wPhi, cls.inside, cls.cut),
            "weights": reportpages.weightsPage(path("w.png"), events, cls.wPhi * 1.1, cls.wPhi, sigmaBar,
                                               sigmaBar > 20, kSettings),
        }
        cls.renderers = {}
        for name, figure in cls.pages.items():
            canvas = FigureCanvasAgg(figure)
            canvas.draw()
            cls.renderers[name] = canvas.get_renderer()

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def testCrossSectionPanelsSumTheFiducialEventsWithWPhi(self):
        # The lower row: dsigma/dx per bin times the bin width adds up to the
        # sum of w_phi over the fiducial events, every one of which lies in range.
        expected = self.wPhi[self.inside].sum()
        panels = self.pages["kinematics"].axes[5:10]
        for panel in panels:
            with self.subTest(panel=panel.get_xlabel()):
                steps = [patch for patch in panel.patches if hasattr(patch, "get_data")]
                self.assertEqual(len(steps), 1)
                values, edges = steps[0].get_data()[:2]
                self.assertAlmostEqual((values * np.diff(edges)).sum() / expected, 1.0, delta=1e-12)

    def testFirstPageCountsTheEventsOutside(self):
        outside = np.count_nonzero(~self.inside)
        self.assertEqual(outside, kEvents // 2)
        self.assertIn(f"{kEvents} events; {outside} of them lie outside the fiducial region",
                      self.pages["kinematics"]._suptitle.get_text())

    def testAxesInPhysicsNotation(self):
        codeNames = re.compile(r"phiHadron|phiBeam|\bxB\b|\bQ2\b|\bw_phi\b|sigmaBar")
        for name, figure in self.pages.items():
            for panel in figure.axes:
                for label in (panel.get_xlabel(), panel.get_ylabel()):
                    with self.subTest(page=name, label=label):
                        self.assertIsNone(codeNames.search(label))
        azimuths = [panel.get_xlabel() for panel in self.pages["kinematics"].axes[3:5]]
        self.assertTrue(azimuths[0].startswith(r"$\phi$"), azimuths[0])
        self.assertTrue(azimuths[1].startswith(r"$\phi_e$"), azimuths[1])

    def testLegendsLieOffTheData(self):
        for name, figure in self.pages.items():
            renderer = self.renderers[name]
            for index, panel in enumerate(figure.axes):
                legend = panel.get_legend()
                if legend is None:
                    continue
                with self.subTest(page=name, panel=index):
                    overlap = Bbox.intersection(legend.get_window_extent(renderer), panel.bbox)
                    # No common area beyond a pixel's worth of rounding.
                    self.assertTrue(overlap is None or overlap.width * overlap.height < 1.0,
                                    f"legend overlaps the frame by {overlap}")

    def testPhotonAnglePanelIsLogarithmicWithTheCut(self):
        panels = [panel for panel in self.pages["final_state"].axes
                  if panel.get_xlabel().startswith("photon angle to the beam")]
        self.assertEqual(len(panels), 1)
        self.assertEqual(panels[0].get_xscale(), "log")
        cuts = [line for line in panels[0].get_lines() if list(line.get_xdata()) == [self.cut, self.cut]]
        self.assertEqual(len(cuts), 1, "no line at the cut")


class ReportOfAnEdgeSample(unittest.TestCase):
    """A sample weighted with --min-photon-angle 0, the smallest cut the export
    tool takes, with no event above the ceiling (every sigma-bar 20 up to the
    rounding of the weights), as in a short run."""

    def testRunsAndWritesEveryPage(self):
        with tempfile.TemporaryDirectory() as directory:
            eventPath, weightsPath = fixtureFiles(directory)
            events, _ = cleanSample()
            with open(weightsPath, "w") as stream:
                stream.write(reportfixture.weightsText(events[:, physics.kColVolume], np.full(kEvents, 20.0),
                                                       kTrials, np.ones(kEvents), {"weighting_min_photon_angle_deg": 0}))
            output = os.path.join(directory, "report")
            with contextlib.redirect_stderr(io.StringIO()) as error, contextlib.redirect_stdout(io.StringIO()):
                status = dvcsreport.main([eventPath, weightsPath, "-o", output])
            self.assertEqual(status, 0, error.getvalue())
            for name in kPages:
                self.assertTrue(os.path.getsize(os.path.join(output, name)) > 0, name)


def failures(events):
    """Names of the checks each event fails: a list of sets, one per event."""
    failed = [set() for _ in events]
    for name, _, _, _, passed in physics.runChecks(events, kSettings):
        for index in np.flatnonzero(~passed):
            failed[index].add(name)
    return failed


class CheckTolerances(unittest.TestCase):
    """The checks pass the rounding of the file and catch faults just above it."""

    def testFullPrecisionSampleSatisfiesEveryInvariant(self):
        # Independent of the tolerance: the unrounded fixture balances to machine
        # precision (1e-13 covers some hundred ulps of the ~6 GeV terms).
        _, full = cleanSample()
        for name, unit, deviation in physics.kChecks:
            with self.subTest(check=name):
                self.assertLess(np.abs(deviation(full, kSettings)).max(), 1e-13)

    def testWrittenSamplePassesAndUsesItsTolerance(self):
        events, _ = cleanSample()
        for name, unit, deviation, tolerance, passed in physics.runChecks(events, kSettings):
            with self.subTest(check=name):
                self.assertTrue(passed.all())
                # The rounding really shows: the largest deviation of the sample
                # reaches a good part of its bound, so the bound is not slack.
                self.assertGreater((np.abs(deviation) / tolerance).max(), 0.3)

    def testFaultsJustAboveTheRoundingAreCaught(self):
        events, _ = cleanSample()
        line = 11
        photonPz, protonPz = physics.kColPhoton.start + 2, physics.kColProton.start + 2
        others = set(kCheckNames)
        # name, changes {column: (relative factor, added amount)}, must fail, must pass
        cases = (
            ("Q2 column 1e-4 relative high", {physics.kColQ2: (1 + 1e-4, 0)}, {kQ2}, others - {kQ2}),
            ("xB column 1e-4 relative high", {physics.kColXB: (1 + 1e-4, 0)}, {kXB}, others - {kXB}),
            ("t column 2e-5 GeV^2 high", {physics.kColT: (1, 2e-5)}, {kT}, others - {kT}),
            ("t written as the final state's t", {physics.kColT: (1, kSettings.edgeMargin)}, {kT},
             others - {kT}),
            ("1e-4 GeV of pz moved from photon to proton", {photonPz: (1, -1e-4), protonPz: (1, 1e-4)},
             {kEnergy, kElectronMass, kPhotonMass, kProtonMass}, {kMomentum, kQ2, kXB}),
            ("photon pz 1e-4 GeV high", {photonPz: (1, 1e-4)}, {kMomentum}, {kQ2, kXB, kT}),
            ("electron momentum 1e-4 relative high",
             {column: (1 + 1e-4, 0) for column in range(5, 8)}, {kQ2, kMomentum, kEnergy}, {kT}),
        )
        for name, changes, mustFail, mustPass in cases:
            with self.subTest(case=name):
                changed = events.copy()
                for column, (factor, amount) in changes.items():
                    changed[line, column] = changed[line, column] * factor + amount
                changed = reportfixture.written(changed)
                failed = failures(changed)
                self.assertLessEqual(mustFail, failed[line], name)
                self.assertFalse(mustPass & failed[line], name)
                self.assertFalse(set().union(*(failed[:line] + failed[line + 1:])), name)


class RoundingAndLimits(unittest.TestCase):

    def testHalfUnitOfTheLastWrittenDigit(self):
        # value, half a unit in its sixth significant digit
        cases = ((1.0, 5e-6), (9.99999, 5e-6), (10.0, 5e-5), (100.0, 5e-4), (1e5, 0.5), (123456.0, 0.5),
                 (0.0772431, 5e-8), (-0.858464, 5e-7), (0.001, 5e-9), (1e-17, 5e-23), (0.0, 0.0))
        values = np.array([value for value, _ in cases])
        for (value, half), got in zip(cases, physics.halfUnits(values)):
            with self.subTest(value=value):
                self.assertAlmostEqual(got, half, delta=half * 1e-12)

    def testTMinAgreesWithTheCentreOfMassForm(self):
        # Q^4/(4 W^2) - (|q*| - |k*|)^2, the same limit from the centre-of-mass momenta.
        m = kSettings.targetMass
        for q2, xB in ((1.0, 0.1), (2.0, 0.3), (3.5, 0.45), (4.0, 0.5), (1.5, 0.2)):
            with self.subTest(q2=q2, xB=xB):
                w2 = m * m + q2 * (1 / xB - 1)
                root = np.sqrt(w2)
                nuStar = (w2 - q2 - m * m) / (2 * root)
                kStar = (w2 - m * m) / (2 * root)
                qStar = np.sqrt(nuStar**2 + q2)
                expected = q2 * q2 / (4 * w2) - (qStar - kStar) ** 2
                self.assertAlmostEqual(physics.tMin(xB, q2, m), expected, delta=1e-12 * abs(expected))

    def testXBLimitsAreTheirPhysicalLines(self):
        e, m = kSettings.beamEnergy, kSettings.targetMass
        for q2 in (1.0, 2.0, 3.0, 3.1, 4.0):
            with self.subTest(q2=q2):
                # Backward electron: Q^2 = 4 E E' with E' = E - Q^2 / (2 M x_B).
                nu = q2 / (2 * m * physics.xBLower(q2, kSettings))
                self.assertAlmostEqual(4 * e * (e - nu), q2, delta=1e-12)
                upper = physics.xBUpper(q2, kSettings)
                w2 = m * m + q2 * (1 / upper - 1)
                if upper < kSettings.xMaxCap:
                    self.assertAlmostEqual(w2, kSettings.w2Min, delta=1e-12)
                else:
                    self.assertGreater(w2, kSettings.w2Min)
        # The cap takes over at about Q^2 = 3.12 GeV^2.
        self.assertLess(physics.xBUpper(3.1, kSettings), kSettings.xMaxCap)
        self.assertEqual(physics.xBUpper(3.15, kSettings), kSettings.xMaxCap)


class BadInput(unittest.TestCase):
    """Every fault ends in one line on standard error naming the file, and exit 1."""

    def setUp(self):
        self.directory = tempfile.TemporaryDirectory()
        self.addCleanup(self.directory.cleanup)
        self.events, self.weights = fixtureFiles(self.directory.name)

    def rewrite(self, path, edit):
        with open(path) as stream:
            lines = stream.read().splitlines(keepends=True)
        with open(path, "w") as stream:
            stream.writelines(edit(lines))

    def runReport(self, events, weights, output):
        error = io.StringIO()
        with contextlib.redirect_stderr(error), contextlib.redirect_stdout(io.StringIO()):
            status = dvcsreport.main([events, weights, "-o", output])
        return status, error.getvalue()

    def testFaults(self):
        output = os.path.join(self.directory.name, "out")
        missing = os.path.join(self.directory.name, "nothing.out")
        aFile = self.weights
        # Header lines of the weights file: the weight lines start after them.
        with open(self.weights) as stream:
            h = sum(1 for line in stream if line.startswith("#"))
        # name, file to edit, edit of its lines, arguments (events, weights, output), expected text
        cases = (
            ("missing event file", None, None, (missing, self.weights, output),
             f"{missing}: No such file or directory"),
            ("short event line", self.events, lambda ls: ls[:2] + [" ".join(ls[2].split()[:14]) + "\n"] + ls[3:],
             None, f"{self.events}:3: 14 numbers where an event line has 15"),
            ("radiative line in a Born sample", self.events,
             lambda ls: [ls[0].rstrip("\n") + " 0.001 0.002\n"] + ls[1:], None,
             f"{self.events}:2: 15 numbers where an event line has 17"),
            ("weights of a radiative sample for Born lines", self.weights,
             lambda ls: ls[:1] + ["# radiative true\n"] + ls[1:], None,
             f"{self.weights}: weights of the radiative mode, but {self.events} has 15 columns"),
            ("weights of an unweighted radiative sample", self.weights,
             lambda ls: ls[:1] + ["# radiative true\n", "# mode unweighted\n"] + ls[1:], None,
             f"{self.weights}: an unweighted sample with radiative corrections: the report does not draw these yet"),
            ("exclusivity cut not positive", self.weights,
             lambda ls: ls[:1] + ["# weighting_max_missing_energy_gev -0.2\n"] + ls[1:], None,
             f"{self.weights}: 'weighting_max_missing_energy_gev' -0.2 is not a positive finite number or null"),
            ("word in an event line", self.events, lambda ls: [ls[0].replace(ls[0].split()[4], "abc", 1)] + ls[1:],
             None, f"{self.events}:1: 'abc' is not a number"),
            ("empty event file", self.events, lambda ls: [], None, f"{self.events}: no events"),
            ("event file shorter than the weights", self.events, lambda ls: ls[:-1], None,
             f"{self.weights}: {kEvents} events, but {self.events} has {kEvents - 1}"),
            ("not a weights file", self.weights, lambda ls: ls[1:], None, f"{self.weights}: not a weights file"),
            ("header key missing", self.weights, lambda ls: [line for line in ls if "trials" not in line],
             None, f"{self.weights}: header lacks '# trials'"),
            ("header event count wrong", self.weights, lambda ls: ls[:-1], None,
             f"{self.weights}: header announces {kEvents} events, the file has {kEvents - 1} weight lines"),
            ("events out of order", self.weights, lambda ls: ls[:h] + [ls[h + 1], ls[h]] + ls[h + 2:], None,
             f"{self.weights}:{h + 1}: event number 2 where 1 comes next"),
            ("weight not a number", self.weights, lambda ls: ls[:h + 2] + ["3 1e-3 x 1 3\n"] + ls[h + 3:], None,
             f"{self.weights}:{h + 3}: 'x' is not a number"),
            ("weight line without its source", self.weights,
             lambda ls: ls[:h + 2] + ["3 1e-3 2e-3 1\n"] + ls[h + 3:], None,
             f"{self.weights}:{h + 3}: 4 fields where a weight line has 5 (event, w, w_phi, run, line)"),
            ("setting missing", self.weights, lambda ls: [line for line in ls if "beam_energy" not in line],
             None, f"{self.weights}: header lacks '# beam_energy_gev'"),
            ("setting not positive", self.weights,
             lambda ls: [line.replace("target_mass_gev 0.938272", "target_mass_gev -1") for line in ls], None,
             "'target_mass_gev' -1 is not a positive finite number"),
            ("Q2 range reversed", self.weights,
             lambda ls: [line.replace("q2_max_gev2 4.0", "q2_max_gev2 0.5") for line in ls], None,
             "the Q^2 range [1.0, 0.5] GeV^2 is empty or reversed"),
            ("a weights file of the earlier layout", self.weights,
             lambda ls: [line for line in ls if not line.startswith("# format_version")], None,
             f"{self.weights}: weights file layout none, the report reads 3"),
            ("output directory is a file", None, None, (self.events, self.weights, aFile), f"{aFile}: "),
            ("weights of an unweighted sample for 15 columns", self.weights,
             lambda ls: ls[:1] + ["# mode unweighted\n"] + ls[1:], None,
             f"{self.weights}: weights of the unweighted mode, but {self.events} has 15 columns"),
            ("unknown mode", self.weights, lambda ls: ls[:1] + ["# mode mixed\n"] + ls[1:], None,
             f"{self.weights}:2: unknown mode 'mixed'"),
            ("unknown beam", self.weights, lambda ls: [line.replace("# beam electron", "# beam muon") for line in ls],
             None, "unknown beam 'muon'"),
        )
        for name, path, edit, arguments, text in cases:
            with self.subTest(case=name):
                self.events, self.weights = fixtureFiles(self.directory.name)
                if edit:
                    self.rewrite(path, edit)
                status, error = self.runReport(*(arguments or (self.events, self.weights, output)))
                self.assertEqual(status, 1, name)
                self.assertEqual(error.count("\n"), 1, error)
                self.assertTrue(error.startswith("dvcsreport: "), error)
                self.assertIn(text, error)


class UnweightedSample(unittest.TestCase):
    """A sample of 16 columns, its weights those of an unweighted run."""

    def testDrawsThePagesOfAnUnweightedSampleAndCountsItsHelicities(self):
        events, _ = cleanSample()
        helicity = np.where(np.arange(kEvents) % 3 == 0, -1.0, 1.0)
        rows = np.column_stack([events[:, :physics.kColVolume], np.ones(kEvents), helicity])
        with tempfile.TemporaryDirectory() as directory:
            eventPath = os.path.join(directory, "events.out")
            with open(eventPath, "w") as stream:
                stream.writelines(reportfixture.eventLine(row) for row in rows)
            weightsPath = os.path.join(directory, "events.weights")
            with open(weightsPath, "w") as stream:
                stream.write(reportfixture.weightsText(np.ones(kEvents), np.full(kEvents, 20.0), kTrials,
                                                       np.ones(kEvents), header={"mode": "unweighted"}))
            output = os.path.join(directory, "report")
            with contextlib.redirect_stdout(io.StringIO()):
                self.assertEqual(dvcsreport.main([eventPath, weightsPath, "-o", output]), 0)
            # No ceiling in an unweighted sample: no page of the weights against it.
            self.assertEqual(sorted(os.listdir(output)), sorted(list(kPages[:3]) + ["summary.txt"]))
            with open(os.path.join(output, "summary.txt")) as stream:
                summary = stream.read()
            minus = int(np.count_nonzero(helicity < 0))
            self.assertIn(f"{kEvents - minus} events of beam helicity +1, {minus} of -1, 0 unpolarised", summary)

    @staticmethod
    def summaryOf(rows):
        with tempfile.TemporaryDirectory() as directory:
            eventPath = os.path.join(directory, "events.out")
            with open(eventPath, "w") as stream:
                stream.writelines(reportfixture.eventLine(row) for row in rows)
            weightsPath = os.path.join(directory, "events.weights")
            with open(weightsPath, "w") as stream:
                stream.write(reportfixture.weightsText(np.ones(kEvents), np.full(kEvents, 20.0), kTrials,
                                                       np.ones(kEvents), header={"mode": "unweighted"}))
            output = os.path.join(directory, "report")
            with contextlib.redirect_stdout(io.StringIO()):
                status = dvcsreport.main([eventPath, weightsPath, "-o", output])
            with open(os.path.join(output, "summary.txt")) as stream:
                return status, stream.read()

    def testCountsTheTargetSpinStatesOfAPolarisedTarget(self):
        events, _ = cleanSample()
        helicity = np.where(np.arange(kEvents) % 3 == 0, -1.0, 1.0)
        tau = np.where(np.arange(kEvents) % 4 == 0, -1.0, 1.0)
        untagged = np.column_stack([events[:, :physics.kColVolume], np.ones(kEvents), helicity])
        status, summary = self.summaryOf(np.column_stack([untagged, tau]))
        self.assertEqual(status, 0)
        minus = int(np.count_nonzero(tau < 0))
        self.assertIn(f"target spin state +1: {kEvents - minus} events, -1: {minus}", summary)
        # The checks of the final state are those of the same events without their tags.
        _, plain = self.summaryOf(untagged)
        checks = [line for line in summary.splitlines() if "tolerance" in line]
        self.assertTrue(checks)
        self.assertEqual(checks, [line for line in plain.splitlines() if "tolerance" in line])

if __name__ == "__main__":
    unittest.main()
