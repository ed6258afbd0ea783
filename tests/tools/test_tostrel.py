"""The Python module tostrel against xsec, its errors, broadcasting and the GIL.

Run with the module's build directory on PYTHONPATH and XSEC naming the xsec
program (CTest sets both).
"""

import os
import subprocess
import threading
import time
import unittest

import numpy as np

import tostrel

XSEC = os.environ.get("XSEC", "xsec")

# A table of points inside the generator's region and outside the CFF tables
# (Q2 = 5, xB 0.55: evaluated directly), phi in degrees across the circle.
POINTS = [
    (0.36, 2.5, -0.25, 0.0), (0.36, 2.5, -0.25, 60.0), (0.36, 2.5, -0.25, 300.0), (0.2, 1.5, -0.15, 180.0),
    (0.12, 1.2, -0.8, 33.3), (0.45, 3.0, -0.6, 95.0), (0.48, 4.0, -0.95, 270.0), (0.25, 2.0, -0.35, 359.9),
    (0.55, 5.0, -1.4, 140.0),
]

# Settings as xsec options and as the module's keywords; beam_energy 11 keeps
# every point physical.
SETTINGS = [
    ([], {}),
    (["--cff", "gk2012", "--no-d-term"], {"cff": "gk2012", "d_term": False}),
    (["--cff", "gk2009", "--formulas", "bmk2002", "--beam", "positron", "--polarization", "-0.7",
      "--beam-energy", "11"],
     {"cff": "gk2009", "formulas": "bmk2002", "charge": 1, "beam_energy": 11.0, "helicity": -0.7}),
    (["--beam", "positron", "--polarization", "0.85"], {"charge": 1, "helicity": 0.85}),
]


def xsec_batch(options, points, radians=False):
    """xsec --batch --charge-asymmetry over the points: its CSV columns by name, as doubles."""
    text = "".join(" ".join(repr(v) for v in p) + "\n" for p in points)
    args = [XSEC, *options, "--charge-asymmetry", "--batch", "-"] + (["--radians"] if radians else [])
    result = subprocess.run(args, input=text, capture_output=True, text=True, check=True)
    lines = result.stdout.splitlines()
    names = lines[0].split(",")
    # float() of the shortest round-trip text is the double xsec printed, exactly.
    rows = [[float(v) for v in line.split(",")] for line in lines[1:]]
    return {name: np.array([row[i] for row in rows]) for i, name in enumerate(names)}


class AgainstXsec(unittest.TestCase):
    def test_every_column_to_the_last_bit(self):
        xB, Q2, t, phi = (np.array(c) for c in zip(*POINTS))
        for options, keywords in SETTINGS:
            with self.subTest(options=options):
                columns = xsec_batch(options, POINTS)
                for component, name in [("bh", "BH"), ("dvcs", "DVCS"), ("interference", "INT"),
                                        ("total", "total")]:
                    mine = tostrel.sigma(xB, Q2, t, phi, component=component, **keywords)
                    np.testing.assert_array_equal(mine, columns[name + "_nb_per_GeV4"], err_msg=component)
                unpolarised = {k: v for k, v in keywords.items() if k != "helicity"}
                np.testing.assert_array_equal(tostrel.sigma_uu(xB, Q2, t, phi, **unpolarised),
                                              columns["sigma_UU_nb_per_GeV4"])
                np.testing.assert_array_equal(tostrel.dsigma_lu(xB, Q2, t, phi, **unpolarised),
                                              columns["dsigma_LU_nb_per_GeV4"])
                np.testing.assert_array_equal(tostrel.a_lu(xB, Q2, t, phi, **unpolarised), columns["A_LU"])
                chargeless = {k: v for k, v in unpolarised.items() if k != "charge"}
                np.testing.assert_array_equal(tostrel.a_c(xB, Q2, t, phi, **chargeless), columns["A_C"])

    def test_radians(self):
        xB, Q2, t, phi = (np.array(c) for c in zip(*POINTS))
        radians = phi * np.pi / 180.0
        columns = xsec_batch([], [(a, b, c, d) for a, b, c, d in zip(xB, Q2, t, radians)], radians=True)
        np.testing.assert_array_equal(tostrel.sigma(xB, Q2, t, radians, degrees=False), columns["total_nb_per_GeV4"])
        # phi * pi / 180 is the conversion both make: degrees and radians agree to the bit.
        np.testing.assert_array_equal(tostrel.sigma(xB, Q2, t, phi), tostrel.sigma(xB, Q2, t, radians, degrees=False))


# Target spins as xsec options and as the module's keywords: along the beam,
# transverse in the laboratory with the electron at 35 deg, and oblique and
# partial with a positron beam at 10.6 GeV.
SPINS = [
    (["--target-spin", "0,0,1"], {"target_spin": (0.0, 0.0, 1.0)}),
    (["--target-spin", "0.6,-0.8,0", "--phi-e", "35", "--polarization", "0.85"],
     {"target_spin": (0.6, -0.8, 0.0), "phi_e": 35.0, "helicity": 0.85}),
    (["--target-spin", "0.3,0.4,-0.5", "--phi-e", "-120", "--beam", "positron", "--beam-energy", "10.6"],
     {"target_spin": (0.3, 0.4, -0.5), "phi_e": -120.0, "charge": 1, "beam_energy": 10.6}),
]


def xsec_spin_batch(options, points):
    """xsec --batch with a target spin: its CSV columns by name."""
    text = "".join(" ".join(repr(v) for v in p) + "\n" for p in points)
    result = subprocess.run([XSEC, *options, "--batch", "-"], input=text, capture_output=True, text=True, check=True)
    lines = result.stdout.splitlines()
    names = lines[0].split(",")
    rows = [[float(v) for v in line.split(",")] for line in lines[1:]]
    return {name: np.array([row[i] for row in rows]) for i, name in enumerate(names)}


class TargetSpin(unittest.TestCase):
    def test_against_xsec_to_the_last_bit(self):
        xB, Q2, t, phi = (np.array(c) for c in zip(*POINTS))
        for options, keywords in SPINS:
            with self.subTest(options=options):
                columns = xsec_spin_batch(options, POINTS)
                for component, name in [("bh", "BH"), ("dvcs", "DVCS"), ("interference", "INT"),
                                        ("total", "total")]:
                    np.testing.assert_array_equal(tostrel.sigma(xB, Q2, t, phi, component=component, **keywords),
                                                  columns[name + "_nb_per_GeV4"], err_msg=component)
                beam = {k: v for k, v in keywords.items() if k in ("charge", "beam_energy")}
                spin = {k: v for k, v in keywords.items() if k in ("target_spin", "phi_e")}
                np.testing.assert_array_equal(tostrel.a_ul(xB, Q2, t, phi, **beam), columns["A_UL"])
                np.testing.assert_array_equal(tostrel.a_ll(xB, Q2, t, phi, **beam), columns["A_LL"])
                np.testing.assert_array_equal(tostrel.a_ut(xB, Q2, t, phi, 0.0, **beam), columns["A_UT0"])
                np.testing.assert_array_equal(tostrel.a_lt(xB, Q2, t, phi, 0.0, **beam), columns["A_LT0"])
                # cos(pi/2) is 6e-17 in double precision, not 0: the 90 deg
                # values carry 6e-17 of the 0 deg ones.
                np.testing.assert_allclose(tostrel.a_ut(xB, Q2, t, phi, 90.0, **beam), columns["A_UT90"],
                                           rtol=0, atol=1e-15)
                np.testing.assert_allclose(tostrel.a_lt(xB, Q2, t, phi, 90.0, **beam), columns["A_LT90"],
                                           rtol=0, atol=1e-15)
                np.testing.assert_array_equal(tostrel.a_target(xB, Q2, t, phi, **spin, **beam), columns["A_S"])
                np.testing.assert_array_equal(tostrel.a_double(xB, Q2, t, phi, **spin, **beam), columns["A_LS"])

    def test_the_structure_recomposes_the_cross_section(self):
        # sigma(lambda, S) = UU + lambda LU + S_par (UL + lambda LL) + S_x (UT0 + lambda LT0)
        # + S_y (UT90 + lambda LT90), with a laboratory spin along x and the
        # electron at phi_e = 0: S_par = -sin(theta_gamma), S_x = cos(theta_gamma)
        # (sheet section 1.3), sin(theta_gamma) = 0.242535 at 10.6 GeV, xB 0.25, Q2 2.
        phi = np.linspace(0.0, 350.0, 8)
        s = tostrel.spin_structure(0.25, 2.0, -0.3, phi, beam_energy=10.6)
        st = 0.242535
        ct = np.sqrt(1.0 - st * st)
        for helicity in (1.0, -1.0):
            expected = (s["UU"] + helicity * s["LU"] - st * (s["UL"] + helicity * s["LL"])
                        + ct * (s["UT0"] + helicity * s["LT0"]))
            mine = tostrel.sigma(0.25, 2.0, -0.3, phi, beam_energy=10.6, helicity=helicity, target_spin=(1.0, 0, 0))
            # The sheet's six digits of sin(theta_gamma): 1e-6 of the spin terms.
            np.testing.assert_allclose(mine, expected, rtol=0, atol=1e-6 * np.max(np.abs(s["UU"])))
        np.testing.assert_array_equal(s["UU"], tostrel.sigma(0.25, 2.0, -0.3, phi, beam_energy=10.6))

    def test_phi_e_broadcasts_and_only_the_relative_azimuth_counts(self):
        # A transverse laboratory spin at azimuth Phi seen by an electron at
        # phi_e depends on Phi - phi_e alone: the event turned about the beam.
        phi_e = np.array([0.0, 40.0, 200.0])
        turned = [tostrel.sigma(0.36, 2.5, -0.25, 60.0, target_spin=(np.cos(a), np.sin(a), 0.0), phi_e=e + 25.0)
                  for a, e in zip(np.radians(phi_e), phi_e)]
        np.testing.assert_allclose(turned, turned[0], rtol=1e-13)
        along_x = tostrel.sigma(0.36, 2.5, -0.25, 60.0, target_spin=(1.0, 0.0, 0.0), phi_e=phi_e)
        self.assertEqual(along_x.shape, (3,))
        self.assertEqual(len(set(along_x)), 3, "phi_e changes nothing")

    def test_errors(self):
        cases = [
            ("bmk2002", dict(formulas="bmk2002", target_spin=(0, 0, 1)), "needs formulas='exact'"),
            ("longer than 1", dict(target_spin=(0.8, 0, 0.8)), r"target_spin \(0.8\d*, 0.0*, 0.8\d*\) is longer than 1"),
            ("NaN spin", dict(target_spin=(np.nan, 0, 0)), "is longer than 1"),
            ("NaN phi_e", dict(target_spin=(1, 0, 0), phi_e=[0.0, np.nan]), r"^index 1: .*"),
        ]
        for name, keywords, pattern in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(ValueError, pattern):
                    tostrel.sigma(0.36, 2.5, -0.25, [10.0, 20.0], **keywords)
        with self.assertRaisesRegex(ValueError, "needs formulas='exact'"):
            tostrel.a_ul(0.36, 2.5, -0.25, 10.0, formulas="bmk2002")
        # An unpolarised target through the spin path is the unpolarised model, bmk2002 included.
        self.assertEqual(tostrel.sigma(0.36, 2.5, -0.25, 10.0, formulas="bmk2002", target_spin=(0, 0, 0)),
                         tostrel.sigma(0.36, 2.5, -0.25, 10.0, formulas="bmk2002"))


class Broadcasting(unittest.TestCase):
    def test_shapes_follow_numpy(self):
        phi = np.linspace(0.0, 360.0, 7)
        xB = np.array([0.3, 0.36, 0.42])
        grid = tostrel.sigma(xB[:, None], 2.5, -0.25, phi[None, :])
        self.assertEqual(grid.shape, (3, 7))
        for i, x in enumerate(xB):
            for j, p in enumerate(phi):
                self.assertEqual(grid[i, j], tostrel.sigma(x, 2.5, -0.25, p))
        scalar = tostrel.sigma(0.36, 2.5, -0.25, 60.0)
        self.assertIsInstance(scalar, np.float64)
        self.assertEqual(np.shape(scalar), ())
        self.assertEqual(tostrel.sigma([], 2.5, -0.25, 0.0).shape, (0,))
        # A Fortran-ordered or strided input is read by value.
        strided = np.asfortranarray(np.tile(phi, (2, 1)))[:, ::2]
        np.testing.assert_array_equal(tostrel.sigma(0.36, 2.5, -0.25, strided),
                                      tostrel.sigma(0.36, 2.5, -0.25, np.ascontiguousarray(strided)))

    def test_total_is_the_sum_of_the_components(self):
        phi = np.linspace(0.0, 360.0, 13)
        parts = [tostrel.sigma(0.36, 2.5, -0.25, phi, component=c, helicity=0.5)
                 for c in ("bh", "dvcs", "interference")]
        np.testing.assert_array_equal(tostrel.sigma(0.36, 2.5, -0.25, phi, helicity=0.5),
                                      parts[0] + parts[1] + parts[2])


class Errors(unittest.TestCase):
    def test_unphysical_points_name_the_first_bad_index(self):
        cases = [
            ("t above t_min", dict(xB=0.36, Q2=2.5, t=[-0.25, -0.3, -0.01, -0.02], phi=0.0),
             r"^index 2: kinematics outside the physical region: t = -0.01 GeV\^2 is above t_min"),
            ("y above 1, 2-D", dict(xB=[[0.36], [0.1]], Q2=2.0, t=-0.3, phi=[0.0, 90.0]),
             r"^index \(1, 0\): kinematics outside the physical region: y = "),
            ("xB above 1", dict(xB=1.2, Q2=2.0, t=-0.3, phi=0.0), r"^index 0: .*xB = 1.2 is not in \(0, 1\)"),
            ("NaN azimuth", dict(xB=0.36, Q2=2.5, t=-0.25, phi=[10.0, np.nan]),
             r"^index 1: the model gives no finite value"),
        ]
        for name, kinematics, pattern in cases:
            with self.subTest(name):
                with self.assertRaisesRegex(ValueError, pattern):
                    tostrel.sigma(**kinematics)

    def test_bad_settings(self):
        cases = [
            ({"cff": "km17"}, "cff 'km17'"), ({"formulas": "bmk"}, "formulas 'bmk'"),
            ({"helicity": 1.5}, r"helicity 1.5\d* is not in \[-1, 1\]"), ({"charge": 0}, "charge 0"),
            ({"component": "int"}, "component 'int'"), ({"beam_energy": -1.0}, "beam_energy -1"),
            ({"beam_energy": float("inf")}, "beam_energy inf"),
        ]
        for keywords, pattern in cases:
            with self.subTest(keywords):
                with self.assertRaisesRegex(ValueError, pattern):
                    tostrel.sigma(0.36, 2.5, -0.25, 0.0, **keywords)
        with self.assertRaises(ValueError):  # shapes that do not broadcast (numpy's message)
            tostrel.sigma([0.3, 0.36], 2.5, -0.25, [0.0, 1.0, 2.0])
        with self.assertRaises(TypeError):  # the helpers choose the helicity themselves
            tostrel.sigma_uu(0.36, 2.5, -0.25, 0.0, helicity=1.0)


class Threads(unittest.TestCase):
    def test_the_gil_is_released_while_computing(self):
        # While one thread computes a few million points (about a second),
        # this one keeps running: with the GIL held it would stand still for
        # the whole call.
        phi = np.linspace(0.0, 360.0, 3_000_000)
        started, done = threading.Event(), threading.Event()
        duration = []

        def work():
            started.set()
            begin = time.perf_counter()
            tostrel.sigma(0.36, 2.5, -0.25, phi)
            duration.append(time.perf_counter() - begin)
            done.set()

        worker = threading.Thread(target=work)
        worker.start()
        started.wait()
        last, longest = time.perf_counter(), 0.0
        while not done.is_set():
            now = time.perf_counter()
            longest, last = max(longest, now - last), now
            time.sleep(0.001)
        worker.join()
        self.assertGreater(duration[0], 0.2, "too few points to tell")
        self.assertLess(longest, 0.5 * duration[0])

    def test_concurrent_calls_give_the_values_of_one(self):
        phi = np.linspace(0.0, 360.0, 20001)
        expected = {cff: tostrel.sigma(0.36, 2.5, -0.25, phi, cff=cff) for cff in ("km15", "gk2012")}
        results = {}

        def work(cff, k):
            results[(cff, k)] = tostrel.sigma(0.36, 2.5, -0.25, phi, cff=cff)

        workers = [threading.Thread(target=work, args=(cff, k)) for cff in expected for k in range(3)]
        for w in workers:
            w.start()
        for w in workers:
            w.join()
        for (cff, _), value in results.items():
            np.testing.assert_array_equal(value, expected[cff])


class Speed(unittest.TestCase):
    def test_report_points_per_second(self):
        # Measured and printed, not asserted (the test build is not optimised for it).
        rng = np.random.default_rng(20)
        n = 1_000_000
        xB, Q2 = rng.uniform(0.3, 0.45, n), rng.uniform(1.5, 2.5, n)
        t, phi = rng.uniform(-0.8, -0.3, n), rng.uniform(0.0, 360.0, n)
        tostrel.sigma(0.36, 2.5, -0.25, 0.0)  # the tables
        begin = time.perf_counter()
        tostrel.sigma(xB, Q2, t, phi)
        print(f"\ntostrel.sigma: {n / (time.perf_counter() - begin):.3g} points/s (random points in the tables)")


if __name__ == "__main__":
    unittest.main()
