"""The report of a sample with radiative corrections, generated here: its
pages, its cross-sections against those dvcstool writes, its per-event checks
of the radiated photons (and a fault in them caught), and a Born sample's
report without any of it. The programs come from the environment: DVCSGEN
and DVCSTOOL."""

import contextlib
import io
import json
import os
import re
import subprocess
import sys
import tempfile
import unittest

kHere = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [os.path.join(kHere, "..", "..", "tools", "report")]

import numpy as np  # noqa: E402

import dvcsreport  # noqa: E402
import reportinput  # noqa: E402
import reportphysics as physics  # noqa: E402
import reportradiative  # noqa: E402

kDvcsgen = os.environ.get("DVCSGEN", "")
kDvcstool = os.environ.get("DVCSTOOL", "")
# A small sample: some 700 of its events radiate a photon above omega_min.
kSeed = 5
kEvents = 2000
kCut = 0.2  # GeV, the report's default missing-energy cut
kBornPages = ["final_state.png", "kinematics.png", "maps.png", "summary.txt", "weights.png"]
kRadiativePages = ["exclusivity.png", "radiation.png"]
kPngSignature = b"\x89PNG\r\n\x1a\n"


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(command)}: {done.stderr}")


def report(events, weights, output, *options):
    """dvcsreport in this process: its exit status, standard error and summary."""
    error = io.StringIO()
    with contextlib.redirect_stderr(error), contextlib.redirect_stdout(io.StringIO()):
        status = dvcsreport.main([events, weights, "-o", output, *options])
    summary = ""
    if os.path.exists(os.path.join(output, "summary.txt")):
        with open(os.path.join(output, "summary.txt")) as stream:
            summary = stream.read()
    return status, error.getvalue(), summary


def number(pattern, text):
    found = re.search(pattern, text)
    if not found:
        raise AssertionError(f"no '{pattern}' in:\n{text}")
    return [float(value) for value in found.groups()]


@unittest.skipUnless(kDvcsgen and kDvcstool, "needs DVCSGEN and DVCSTOOL, the built programs")
class RadiativeSampleReport(unittest.TestCase):
    """One radiative run, its weights without and with the cut, and its report."""

    @classmethod
    def setUpClass(cls):
        cls.directory = tempfile.TemporaryDirectory()
        d = cls.directory.name
        cls.events = os.path.join(d, "rad.out")
        cls.weights = os.path.join(d, "rad.weights")
        cls.cutWeights = os.path.join(d, "cut.weights")
        run(kDvcsgen, "--seed", str(kSeed), "--radiative", "-n", str(kEvents), "-o", cls.events)
        run(kDvcstool, "weights", cls.events, "-o", cls.weights)
        run(kDvcstool, "weights", cls.events, "-o", cls.cutWeights, "--max-missing-energy", str(kCut))
        cls.output = os.path.join(d, "report")
        cls.status, cls.error, cls.summary = report(cls.events, cls.weights, cls.output, "--dvcstool", kDvcstool)

    @classmethod
    def tearDownClass(cls):
        cls.directory.cleanup()

    def testWritesTheRadiativePages(self):
        self.assertEqual(self.status, 0, self.error)
        self.assertEqual(sorted(os.listdir(self.output)), sorted(kBornPages + kRadiativePages))
        for name in kRadiativePages:
            with open(os.path.join(self.output, name), "rb") as stream:
                self.assertEqual(stream.read(8), kPngSignature, name)

    def testCrossSectionsAreThoseOfDvcstool(self):
        # dvcstool's own files, written here, against the summary's figures;
        # the report's selection of the observed region against dvcstool's counts.
        without, cut = reportinput.readWeights(self.weights), reportinput.readWeights(self.cutWeights)
        sigma, _ = number(r"without an exclusivity cut: (\S+) \+- (\S+) nb", self.summary)
        sigmaCut, _ = number(r"with E_miss <= 0.2 GeV: (\S+) \+- (\S+) nb", self.summary)
        self.assertEqual(sigma, float(f"{without.sigmaFiducial[0]:.6g}"))
        self.assertEqual(sigmaCut, float(f"{cut.sigmaFiducial[0]:.6g}"))
        ratio, _ = number(r"with the cut over without: (\S+) \+- (\S+)", self.summary)
        self.assertEqual(ratio, round(cut.sigmaFiducial[0] / without.sigmaFiducial[0], 4))
        self.assertLess(cut.fiducialEvents, without.fiducialEvents)
        selected = number(r"the report selects (\d+) and (\d+) events", self.summary)
        self.assertEqual(selected, [cut.fiducialEvents, without.fiducialEvents])
        self.assertIn(f"events outside the fiducial region: {kEvents - without.fiducialEvents} of {kEvents} (the "
                      f"weights file counts {kEvents - without.fiducialEvents})", self.summary)

    def testTheRatiosErrorIsThatOfTheEventsWeights(self):
        # Independently: var r = sum over the fiducial events of w_phi^2 (k - r)^2 / sigma^2,
        # k = 1 inside the cut. dvcstool's errors subtract sigma^2/N of the
        # trials (N ~ 2e5, a relative 1e-3 here); the summary gives 3 digits.
        events, weights = reportinput.readSample(self.events, self.weights)
        run_ = reportradiative.radiativeRunOf(weights, self.weights, self.events)
        inside = reportradiative.observedFiducial(events, weights.settings, run_, weights)
        kept = inside & (reportradiative.observed(events, weights.settings).missingEnergy <= kCut)
        w = weights.wPhi
        sigma = w[inside].sum()
        r = w[kept].sum() / sigma
        expected = np.sqrt(np.sum(w[inside] ** 2 * (kept[inside] - r) ** 2)) / sigma
        _, error = number(r"with the cut over without: (\S+) \+- (\S+)", self.summary)
        self.assertAlmostEqual(error, expected, delta=0.005 * expected + 5e-5)

    def testRadiatedPhotonsBalanceEveryEvent(self):
        # The missing energy and momentum are the ISR and FSR photons', the
        # hard vertex a Born event, to the file's rounding; the photons those the run counted.
        checks = [line for line in self.summary.splitlines() if "times its tolerance" in line]
        self.assertEqual([line.split(":")[0] for line in checks], [name for name, _, _ in
                                                                    reportradiative.kRadiativeChecks])
        for line in checks:
            self.assertIn(f": 0 failed of {kEvents}", line)
        with open(self.events + ".json") as stream:
            counts = json.load(stream)["radiative_counts"]
        isr, fsr = number(r"ISR photons: (\d+) events \(the run record counts \d+\), FSR photons: (\d+)", self.summary)
        self.assertEqual((isr, fsr), (counts["isr_photons"], counts["fsr_photons"]))
        self.assertGreater(min(isr, fsr), 0)

    def testTheSummedPhotonEnergiesAreTheMissingEnergy(self):
        # The physics behind the page: E_miss of the observed particles is omega_1 + omega_3.
        events, weights = reportinput.readSample(self.events, self.weights)
        s = weights.settings
        omegaMin = reportradiative.radiativeRunOf(weights, self.weights, self.events).omegaMin
        r = reportradiative.radiation(events, s, omegaMin)
        missing = reportradiative.observed(events, s).missingEnergy
        radiated = r.isr | r.fsr
        # Where the FSR photon leaves the electron half its energy at least,
        # the rounding of six digits bounds the difference: nine momentum
        # components below 10 GeV, 5e-6 GeV each, omega_3 = |e'|(1 - z3)/z3
        # within 6 GeV x 5e-7 / 0.25 and omega_1 within 6 GeV x 5e-7, some
        # 6e-5 GeV in all. (A harder FSR photon, z3 -> 0, magnifies the
        # rounding of 1 - z3 without bound: the per-event check propagates it.)
        bounded = events[:, physics.kColOneMinusZ3] < 0.5
        np.testing.assert_allclose(missing[radiated & bounded], (r.isrEnergy + r.fsrEnergy)[radiated & bounded],
                                   rtol=0, atol=1e-4)
        self.assertLess(np.abs(missing[~radiated]).max(), 1e-4)
        self.assertGreater(np.count_nonzero(radiated & bounded), len(events) // 4)
        self.assertGreater(missing[radiated].max(), kCut)

    def testAWeightsFileWithTheCutIsReportedWithIt(self):
        with tempfile.TemporaryDirectory() as output:
            status, error, summary = report(self.events, self.cutWeights, output)
        self.assertEqual(status, 0, error)
        outside = kEvents - reportinput.readWeights(self.cutWeights).fiducialEvents
        self.assertIn(f"events outside the fiducial region: {outside} of {kEvents} (the weights file counts {outside})",
                      summary)
        self.assertIn("exclusivity cuts: missing energy 0.2 GeV, missing mass^2 none", summary)
        self.assertIn("needs dvcstool (give --dvcstool)", summary)

    def testAFaultInAnFsrPhotonIsCaught(self):
        # The hardest FSR photon of 1 - z3 below a half: 1 - z3 raised by a
        # tenth, as written; its energy no longer what the observed particles miss.
        events, weights = reportinput.readSample(self.events, self.weights)
        omegaMin = reportradiative.radiativeRunOf(weights, self.weights, self.events).omegaMin
        energy = reportradiative.radiation(events, weights.settings, omegaMin).fsrEnergy
        line = int(np.argmax(np.where(events[:, physics.kColOneMinusZ3] < 0.5, energy, 0.0)))
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "rad.out")
            with open(self.events) as stream:
                lines = stream.readlines()
            fields = lines[line].split()
            fields[physics.kColOneMinusZ3] = "%g" % (1.1 * float(fields[physics.kColOneMinusZ3]))
            lines[line] = " ".join(fields) + "\n"
            with open(path, "w") as stream:
                stream.writelines(lines)
            broken = reportinput.readEvents(path)
        checks = physics.runChecks(broken, weights.settings, reportradiative.radiativeChecks(omegaMin))
        name, _, _, _, passed = checks[0]
        self.assertEqual(name, "missing energy against the ISR and FSR photon energies")
        self.assertEqual(list(np.flatnonzero(~passed)), [line])

    def testFaults(self):
        # name, edit of a copy of the sample's directory, options, expected message
        cases = (
            ("no run record", lambda d: os.remove(os.path.join(d, "rad.out.json")), (),
             "rad.out.json: cannot read the run record of a radiative sample"),
            ("dvcstool missing", None, ("--dvcstool", "/nonexistent/dvcstool"), "/nonexistent/dvcstool: cannot run"),
            ("dvcstool fails", None, ("--dvcstool", "/bin/false"), "/bin/false weights failed on "),
        )
        for name, edit, options, text in cases:
            with self.subTest(case=name), tempfile.TemporaryDirectory() as d:
                for suffix in ("", ".json"):
                    with open(self.events + suffix) as source, open(os.path.join(d, "rad.out" + suffix), "w") as target:
                        target.write(source.read())
                if edit:
                    edit(d)
                status, error, _ = report(os.path.join(d, "rad.out"), self.weights, os.path.join(d, "report"),
                                          *options)
                self.assertEqual(status, 1, name)
                self.assertEqual(error.count("\n"), 1, error)
                self.assertIn(text, error)


@unittest.skipUnless(kDvcsgen and kDvcstool, "needs DVCSGEN and DVCSTOOL, the built programs")
class BornSampleReport(unittest.TestCase):

    def testHasNoRadiativePage(self):
        with tempfile.TemporaryDirectory() as d:
            events = os.path.join(d, "born.out")
            run(kDvcsgen, "--seed", str(kSeed), "-n", "500", "-o", events)
            run(kDvcstool, "weights", events)
            weights = os.path.join(d, "born.weights")
            status, error, summary = report(events, weights, os.path.join(d, "with"), "--dvcstool", kDvcstool)
            self.assertEqual(status, 0, error)
            self.assertEqual(sorted(os.listdir(os.path.join(d, "with"))), kBornPages)
            self.assertNotIn("radiative", summary)
            self.assertNotIn("E_miss", summary)


if __name__ == "__main__":
    unittest.main()
