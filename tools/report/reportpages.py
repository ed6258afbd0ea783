"""The picture pages of the sample report, one PNG per group of plots. Each
page takes the events (finite rows only), their weights, which of them lie in
the fiducial region and the run's settings, writes itself and returns its
figure. Cross-sections are drawn from the fiducial events with w_phi only:
outside the region the collinear Bethe-Heitler peak makes single events
dominate any weighted sum."""

import numpy as np
from matplotlib.colors import LogNorm
from matplotlib.figure import Figure

from reportphysics import (kColElectron, kColPhiBeam, kColPhiHadron, kColPhoton, kColProton,
                           kColQ2, kColT, kColXB, photonAngleDeg, tMin, tMinEnvelope, xBLower,
                           xBUpper)

# Resolution of the pages [dots per inch] and size of one panel [inch].
kDpi = 80
kPanelSize = (4.2, 3.6)
# Bins of a one-dimensional histogram, and of an azimuth histogram.
kBins = 50
kPhiBins = 36
# Bins of each axis of a two-dimensional map.
kMapBins = 60
# Points along a drawn kinematic limit.
kCurvePoints = 300
# Q^2 at which single t_min curves are drawn on the t-x_B map [GeV^2]: this
# many, evenly over the sampled range.
kTMinCurves = 4
# Smallest angle on a logarithmic angle axis [deg].
kSmallestAngleDeg = 1e-3
# Largest angle on an angle axis [deg].
kLargestAngleDeg = 180.0
# Least ratio of the highest to the lowest edge of a logarithmic histogram:
# values equal up to rounding (sigma-bar of a sample with no event above the
# ceiling) would otherwise give edges that coincide.
kLeastLogSpan = 10.0
# Margins of the map ranges: fractions of the x_B limits, and [GeV^2] on Q^2 and t.
kXBLowMargin = 0.9
kXBHighMargin = 1.02
kQ2MapMargin = 0.1
kTMapMargin = 0.05

# Colours of the event classes.
kAllColour = "tab:blue"
kFiducialColour = "k"
kWeightedColour = "tab:orange"


def _figure(rows, columns, title):
    """A titled page with a grid of panels of kPanelSize each."""
    figure = Figure(figsize=(kPanelSize[0] * columns, kPanelSize[1] * rows), dpi=kDpi,
                    layout="constrained")
    figure.suptitle(title)
    return figure, figure.subplots(rows, columns, squeeze=False)


def _save(figure, path):
    """Writes a page as PNG and returns its figure."""
    figure.savefig(path, dpi=kDpi)
    return figure


def _legend(axes, **options):
    """The legend of a panel above its frame, off the data, if anything on it
    has a label (an empty sample has none)."""
    if axes.get_legend_handles_labels()[0]:
        axes.legend(loc="lower left", bbox_to_anchor=(0.0, 1.01), borderaxespad=0.0, fontsize="small",
                    frameon=False, ncol=options.pop("ncol", 1), **options)


def _fiducialText(minPhotonAngleDeg):
    """The fiducial region in words."""
    return f"real photon at least {minPhotonAngleDeg:g} deg from the beam"


def _drawXBQ2Limits(axes, s):
    """The edges of the sample in the (Q^2, x_B) plane."""
    q2 = np.linspace(s.q2Min, s.q2Max, kCurvePoints)
    axes.plot(q2, xBLower(q2, s), "k-", lw=1.2, label="backward electron")
    axes.plot(q2, xBUpper(q2, s), "k--", lw=1.2,
              label=rf"$W^2$ = {s.w2Min:g} GeV$^2$, $x_B \leq$ {s.xMaxCap:g}")
    for edge in (s.q2Min, s.q2Max):
        axes.plot([edge, edge], [xBLower(edge, s), xBUpper(edge, s)], "k:", lw=1.2)
    _legend(axes)


def _drawTXBLimits(axes, s):
    """The edges of the sample in the (x_B, t) plane: t_min and the t floor."""
    xB = np.linspace(xBLower(s.q2Min, s), xBUpper(s.q2Max, s), kCurvePoints)
    axes.plot(xB, tMinEnvelope(xB, s), "k-", lw=1.2, label=r"$t_{min}$, edge over $Q^2$")
    curves = np.linspace(s.q2Min, s.q2Max, kTMinCurves)
    for q2 in curves:
        x = np.linspace(xBLower(q2, s), xBUpper(q2, s), kCurvePoints)
        axes.plot(x, tMin(x, q2, s.targetMass), "k:", lw=0.8)
    axes.plot([], [], "k:", lw=0.8,
              label=r"$t_{min}$ at $Q^2$ = " + ", ".join(f"{q:g}" for q in curves) + r" GeV$^2$")
    axes.axhline(s.tLowFloor, color="k", ls="--", lw=1.2, label=f"$t$ = {s.tLowFloor:g} GeV$^2$")
    _legend(axes)


def _map(axes, x, y, bins, weights=None, perArea=False):
    """A two-dimensional histogram on a log colour scale, empty cells blank."""
    counts, xEdges, yEdges = np.histogram2d(x, y, bins=bins, weights=weights)
    if perArea:
        counts = counts / np.outer(np.diff(xEdges), np.diff(yEdges))
    shown = np.ma.masked_where(counts <= 0, counts)
    norm = LogNorm() if shown.count() else None
    return axes.pcolormesh(xEdges, yEdges, shown.T, norm=norm, cmap="viridis")


def _xBRange(s):
    return (xBLower(s.q2Min, s) * kXBLowMargin, xBUpper(s.q2Max, s) * kXBHighMargin)


# The drawn variables: axis label, unit, label of the differential, values, range, bins.
def _drawnVariables(events, s):
    phiRange = (0.0, 2 * np.pi)
    return (
        (r"$Q^2$ [GeV$^2$]", "GeV$^2$", r"$d\sigma/dQ^2$ [nb/GeV$^2$]", events[:, kColQ2],
         (s.q2Min, s.q2Max), kBins),
        (r"$x_B$", "", r"$d\sigma/dx_B$ [nb]", events[:, kColXB], _xBRange(s), kBins),
        (r"$-t$ [GeV$^2$]", "GeV$^2$", r"$d\sigma/d(-t)$ [nb/GeV$^2$]", -events[:, kColT],
         (0.0, -s.tLowFloor), kBins),
        (r"$\phi$, Trento angle of the hadron plane [rad]", "rad", r"$d\sigma/d\phi$ [nb/rad]",
         events[:, kColPhiHadron], phiRange, kPhiBins),
        (r"$\phi_e$, azimuth of the scattered electron [rad]", "rad", r"$d\sigma/d\phi_e$ [nb/rad]",
         events[:, kColPhiBeam], phiRange, kPhiBins),
    )


def _perBin(edges, unit):
    """Axis label of a count per bin of the given width."""
    return f"events / {edges[1] - edges[0]:.3g} {unit}".rstrip()


def kinematicsPage(path, events, wPhi, inside, s, minPhotonAngleDeg, region=None):
    """Q^2, x_B, -t and both azimuths: event counts above, cross-sections of
    the fiducial events below; `region` the fiducial region in words, if
    more than the photon cut."""
    variables = _drawnVariables(events, s)
    outside = len(events) - np.count_nonzero(inside)
    figure, axes = _figure(2, len(variables), (
        f"Drawn variables, {s.beam} beam of {s.beamEnergy:g} GeV, {len(events)} events; {outside} of them lie "
        f"outside the fiducial region ({region or _fiducialText(minPhotonAngleDeg)})\n"
        r"lower row: cross-sections of the fiducial events alone, weight $w_\phi$"))
    for column, (label, unit, differential, values, span, bins) in enumerate(variables):
        edges = np.linspace(span[0], span[1], bins + 1)
        top, bottom = axes[0, column], axes[1, column]
        top.hist(values, bins=edges, color=kAllColour, label="all events")
        top.hist(values[inside], bins=edges, histtype="step", color=kFiducialColour, label="fiducial")
        top.set_xlabel(label)
        top.set_ylabel(_perBin(edges, unit))
        _legend(top, ncol=2)
        restored, _ = np.histogram(values[inside], bins=edges, weights=wPhi[inside])
        bottom.stairs(restored / np.diff(edges), edges, fill=True, color=kWeightedColour,
                      label=r"fiducial, weight $w_\phi$")
        bottom.set_xlabel(label)
        bottom.set_ylabel(differential)
        _legend(bottom)
    return _save(figure, path)


def mapsPage(path, events, wPhi, inside, s):
    """x_B against Q^2 and t against x_B, counts and the fiducial cross-section, with the limits."""
    q2, xB, t = events[:, kColQ2], events[:, kColXB], events[:, kColT]
    xBRange = _xBRange(s)
    q2Bins = [np.linspace(s.q2Min - kQ2MapMargin, s.q2Max + kQ2MapMargin, kMapBins + 1),
              np.linspace(*xBRange, kMapBins + 1)]
    tBins = [np.linspace(*xBRange, kMapBins + 1), np.linspace(s.tLowFloor - kTMapMargin, 0.0, kMapBins + 1)]
    figure, axes = _figure(2, 2, f"Kinematic maps with the limits of the sample, {len(events)} events; "
                                 r"lower row: fiducial events, weight $w_\phi$")
    panels = (
        (axes[0, 0], q2, xB, q2Bins, None, "events per cell", _drawXBQ2Limits),
        (axes[0, 1], xB, t, tBins, None, "events per cell", _drawTXBLimits),
        (axes[1, 0], q2[inside], xB[inside], q2Bins, wPhi[inside],
         r"$d^2\sigma/dQ^2dx_B$ [nb/GeV$^2$]", _drawXBQ2Limits),
        (axes[1, 1], xB[inside], t[inside], tBins, wPhi[inside], r"$d^2\sigma/dx_Bdt$ [nb/GeV$^2$]",
         _drawTXBLimits),
    )
    for panel, x, y, bins, weights, label, limits in panels:
        mesh = _map(panel, x, y, bins, weights, perArea=weights is not None)
        figure.colorbar(mesh, ax=panel, label=label)
        limits(panel, s)
    for panel in axes[:, 0]:
        panel.set_xlabel(r"$Q^2$ [GeV$^2$]")
        panel.set_ylabel(r"$x_B$")
    for panel in axes[:, 1]:
        panel.set_xlabel(r"$x_B$")
        panel.set_ylabel(r"$t$ [GeV$^2$]")
    return _save(figure, path)


def _momentumAndAngle(momenta):
    """Momentum [GeV] and polar angle to the beam [deg] of three-momenta (n, 3)."""
    size = np.sqrt((momenta * momenta).sum(axis=1))
    with np.errstate(invalid="ignore", divide="ignore"):
        angle = np.degrees(np.arccos(np.clip(momenta[:, 2] / size, -1.0, 1.0)))
    return size, angle


def _openingAngleDeg(a, b):
    """Angle between two sets of three-momenta (n, 3) [deg]."""
    cross = np.linalg.norm(np.cross(a, b), axis=1)
    return np.degrees(np.arctan2(cross, (a * b).sum(axis=1)))


def _countsWithShape(axes, values, wPhi, inside, label, unit, logEdges=None):
    """Event counts, with the w_phi-weighted shape of the fiducial events scaled
    to their number; in kBins even bins, or in the given logarithmic ones."""
    counts, edges, _ = axes.hist(values, bins=kBins if logEdges is None else logEdges, color=kAllColour,
                                 label="all events")
    weighted, _ = np.histogram(values[inside], bins=edges, weights=wPhi[inside])
    if weighted.sum() > 0:
        scaled = weighted * (np.count_nonzero(inside) / weighted.sum())
        axes.stairs(scaled, edges, color=kWeightedColour, lw=1.5,
                    label=r"fiducial, weighted $w_\phi$, scaled to their count")
    axes.set_xlabel(label)
    axes.set_ylabel(_perBin(edges, unit) if logEdges is None else "events per bin")
    _legend(axes)


def _logAngleEdges(angles, minPhotonAngleDeg):
    """Logarithmic bins from the smallest angle (or below the cut) to 180 deg."""
    finite = angles[np.isfinite(angles) & (angles > 0)]
    smallest = max(finite.min(), kSmallestAngleDeg) if len(finite) else 1.0
    # A cut at 0 deg (no cut) has no place on the logarithmic axis.
    low = min(smallest, minPhotonAngleDeg / 2) if minPhotonAngleDeg > 0 else smallest
    return np.geomspace(low, kLargestAngleDeg, kBins + 1)


def finalStatePage(path, events, wPhi, inside, minPhotonAngleDeg):
    """Momentum and polar angle of e', gamma and p'; the photon's angle to the
    beam (the fiducial cut) and to the scattered electron on logarithmic axes."""
    particles = (("electron", kColElectron, "tab:green"), ("photon", kColPhoton, "tab:red"),
                 ("proton", kColProton, "tab:purple"))
    figure, axes = _figure(2, 4, f"Final state in the laboratory, {len(events)} events")
    for column, (name, columns, colour) in enumerate(particles):
        size, angle = _momentumAndAngle(events[:, columns])
        _countsWithShape(axes[0, column], size, wPhi, inside, f"{name} momentum [GeV]", "GeV")
        if name == "photon":
            continue
        _countsWithShape(axes[1, column], angle, wPhi, inside, f"{name} polar angle [deg]", "deg")
        axes[0, 3].scatter(angle, size, s=1, color=colour, label=name, rasterized=True)
    axes[0, 3].set_xlabel("polar angle [deg]")
    axes[0, 3].set_ylabel("momentum [GeV]")
    _legend(axes[0, 3], markerscale=6, ncol=3)

    # The photon's polar angle is its angle to the beam, the variable of the cut.
    panel = axes[1, 1]
    angle = photonAngleDeg(events)
    _countsWithShape(panel, angle, wPhi, inside, "photon angle to the beam [deg]", "deg",
                     logEdges=_logAngleEdges(angle, minPhotonAngleDeg))
    if minPhotonAngleDeg > 0:
        below = np.count_nonzero(~inside)
        panel.axvline(minPhotonAngleDeg, color="k", ls="--",
                      label=f"fiducial cut {minPhotonAngleDeg:g} deg: {below} events below")
        _legend(panel)
    panel.set_xscale("log")

    # Bethe-Heitler's other collinear peak: the photon along the scattered electron.
    panel = axes[1, 3]
    opening = _openingAngleDeg(events[:, kColPhoton], events[:, kColElectron])
    _countsWithShape(panel, opening, wPhi, inside, "angle between photon and scattered electron [deg]",
                     "deg", logEdges=_logAngleEdges(opening, 0.0))
    panel.set_xscale("log")
    return _save(figure, path)


def _logHistogram(axes, values, label, colour):
    """Step histogram of the positive values in logarithmic bins."""
    positive = values[values > 0]
    if len(positive):
        low, high = positive.min(), positive.max()
        edges = np.geomspace(low, max(high, low * kLeastLogSpan), kBins + 1)
        axes.hist(positive, bins=edges, histtype="step", lw=1.5, color=colour, label=label)


def weightsPage(path, events, w, wPhi, sigmaBar, above, s):
    """Weights on a log scale, the ceiling, and where the events above it lie."""
    figure, axes = _figure(2, 2, f"Weights, {np.count_nonzero(above)} of {len(events)} events above the ceiling")
    panel = axes[0, 0]
    _logHistogram(panel, w, r"$w$", "k")
    _logHistogram(panel, wPhi, r"$w_\phi$", kWeightedColour)
    panel.set_xscale("log")
    panel.set_yscale("log")
    panel.set_xlabel("event weight [nb]")
    panel.set_ylabel("events per bin")
    _legend(panel, ncol=2)

    panel = axes[0, 1]
    _logHistogram(panel, sigmaBar, r"$\bar\sigma = w \cdot N_{trials} / V$", "k")
    panel.axvline(s.sigmaCeiling, color="tab:red", ls="--", label=f"ceiling {s.sigmaCeiling:g} nb/GeV$^4$")
    panel.set_xscale("log")
    panel.set_yscale("log")
    panel.set_xlabel(r"$\bar\sigma = w \cdot N_{trials} / V$ [nb/GeV$^4$]")
    panel.set_ylabel("events per bin")
    _legend(panel, ncol=2)

    q2, xB, t = events[:, kColQ2], events[:, kColXB], events[:, kColT]
    for panel, x, y, limits, xLabel, yLabel in (
            (axes[1, 0], q2, xB, _drawXBQ2Limits, r"$Q^2$ [GeV$^2$]", r"$x_B$"),
            (axes[1, 1], xB, t, _drawTXBLimits, r"$x_B$", r"$t$ [GeV$^2$]")):
        panel.scatter(x[~above], y[~above], s=1, color="0.75", label="at or below the ceiling", rasterized=True)
        panel.scatter(x[above], y[above], s=6, color="tab:red", label="above the ceiling", rasterized=True)
        limits(panel, s)
        panel.set_xlabel(xLabel)
        panel.set_ylabel(yLabel)
    return _save(figure, path)
