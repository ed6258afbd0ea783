"""The picture pages of the sample report, one PNG per group of plots. Each
page takes the events (finite rows only) and their weights and writes itself."""

import numpy as np
from matplotlib.colors import LogNorm
from matplotlib.figure import Figure

from reportphysics import (kColElectron, kColPhiBeam, kColPhiHadron, kColPhoton, kColProton,
                           kColQ2, kColT, kColXB, kQ2Max, kQ2Min, kSigmaCeiling, kTLowFloor,
                           tMin, tMinEnvelope, xBLower, xBUpper)

# Resolution of the pages [dots per inch] and size of one panel [inch].
kDpi = 80
kPanelSize = (4.2, 3.4)
# Bins of a one-dimensional histogram, and of an azimuth histogram.
kBins = 50
kPhiBins = 36
# Bins of each axis of a two-dimensional map.
kMapBins = 60
# Points along a drawn kinematic limit.
kCurvePoints = 300
# Q^2 at which single t_min curves are drawn on the t-x_B map [GeV^2].
kTMinCurveQ2 = (1.0, 2.0, 3.0, 4.0)
# Head room above the highest bin, for the legend (fraction of the plot height).
kLegendRoom = 1.35
# Smallest photon angle on the logarithmic angle axis [deg].
kSmallestAngleDeg = 1e-3
# Least ratio of the highest to the lowest edge of a logarithmic histogram:
# values equal up to rounding (sigma-bar of a sample with no event above the
# ceiling) would otherwise give edges that coincide.
kLeastLogSpan = 10.0


def _figure(rows, columns, title):
    """A titled page with a grid of panels of kPanelSize each."""
    figure = Figure(figsize=(kPanelSize[0] * columns, kPanelSize[1] * rows), dpi=kDpi,
                    layout="constrained")
    figure.suptitle(title)
    return figure, figure.subplots(rows, columns, squeeze=False)


def _save(figure, path):
    """Writes a page as PNG."""
    figure.savefig(path, dpi=kDpi)


def _legend(axes, **placement):
    """The legend of a panel, if anything on it has a label (an empty sample has none)."""
    if axes.get_legend_handles_labels()[0]:
        axes.legend(fontsize="small", **placement)


def _legendAbove(axes, highest):
    """A legend in the head room above the highest bin of a linear plot."""
    if highest > 0:
        axes.set_ylim(0, highest * kLegendRoom)
    _legend(axes, loc="upper center")


def _drawXBQ2Limits(axes):
    """The edges of the sample in the (Q^2, x_B) plane."""
    q2 = np.linspace(kQ2Min, kQ2Max, kCurvePoints)
    axes.plot(q2, xBLower(q2), "k-", lw=1.2, label="backward electron")
    axes.plot(q2, xBUpper(q2), "k--", lw=1.2, label=r"$W^2$ = 4 GeV$^2$, $x_B \leq 0.5$")
    for edge in (kQ2Min, kQ2Max):
        axes.plot([edge, edge], [xBLower(edge), xBUpper(edge)], "k:", lw=1.2)
    _legend(axes, loc="upper left")


def _drawTXBLimits(axes):
    """The edges of the sample in the (x_B, t) plane: t_min and t = -1."""
    xB = np.linspace(xBLower(kQ2Min), xBUpper(kQ2Max), kCurvePoints)
    axes.plot(xB, tMinEnvelope(xB), "k-", lw=1.2, label=r"$t_{min}$, edge over $Q^2$")
    for q2 in kTMinCurveQ2:
        x = np.linspace(xBLower(q2), xBUpper(q2), kCurvePoints)
        axes.plot(x, tMin(x, q2), "k:", lw=0.8)
    axes.plot([], [], "k:", lw=0.8, label=r"$t_{min}$ at $Q^2$ = 1, 2, 3, 4 GeV$^2$")
    axes.axhline(kTLowFloor, color="k", ls="--", lw=1.2, label="t = -1 GeV$^2$")
    _legend(axes, loc="lower right")


def _map(axes, x, y, bins, weights=None, perArea=False):
    """A two-dimensional histogram on a log colour scale, empty cells blank."""
    counts, xEdges, yEdges = np.histogram2d(x, y, bins=bins, weights=weights)
    if perArea:
        counts = counts / np.outer(np.diff(xEdges), np.diff(yEdges))
    shown = np.ma.masked_where(counts <= 0, counts)
    norm = LogNorm() if shown.count() else None
    return axes.pcolormesh(xEdges, yEdges, shown.T, norm=norm, cmap="viridis")


# The drawn variables: axis label, unit, label of the differential, values, range, bins.
def _drawnVariables(events):
    phiRange = (0.0, 2 * np.pi)
    return (
        (r"$Q^2$ [GeV$^2$]", "GeV$^2$", r"$d\sigma/dQ^2$ [nb/GeV$^2$]", events[:, kColQ2],
         (kQ2Min, kQ2Max), kBins),
        (r"$x_B$", "", r"$d\sigma/dx_B$ [nb]", events[:, kColXB],
         (xBLower(kQ2Min) * 0.9, xBUpper(kQ2Max) * 1.02), kBins),
        (r"$-t$ [GeV$^2$]", "GeV$^2$", r"$d\sigma/d(-t)$ [nb/GeV$^2$]", -events[:, kColT],
         (0.0, -kTLowFloor), kBins),
        (r"phiHadron $\phi_h$ [rad]", "rad", r"$d\sigma/d\phi_h$ [nb/rad]", events[:, kColPhiHadron],
         phiRange, kPhiBins),
        (r"phiBeam $\phi_b$ [rad]", "rad", r"$d\sigma/d\phi_b$ [nb/rad]", events[:, kColPhiBeam],
         phiRange, kPhiBins),
    )


def _perBin(edges, unit):
    """Axis label of a count per bin of the given width."""
    return f"events / {edges[1] - edges[0]:.3g} {unit}".rstrip()


def kinematicsPage(path, events, w, wPhi):
    """Q^2, x_B, -t and both azimuths: event counts above, cross-sections below."""
    variables = _drawnVariables(events)
    figure, axes = _figure(2, len(variables), f"Drawn variables, {len(events)} events")
    for column, (label, unit, differential, values, span, bins) in enumerate(variables):
        edges = np.linspace(span[0], span[1], bins + 1)
        top, bottom = axes[0, column], axes[1, column]
        top.hist(values, bins=edges, color="tab:blue")
        top.set_xlabel(label)
        top.set_ylabel(_perBin(edges, unit))
        width = np.diff(edges)
        restored, _ = np.histogram(values, bins=edges, weights=wPhi)
        averaged, _ = np.histogram(values, bins=edges, weights=w)
        bottom.stairs(restored / width, edges, fill=True, color="tab:orange", label=r"weight $w_\phi$")
        bottom.stairs(averaged / width, edges, color="k", label=r"weight $w$ (azimuth-averaged)")
        bottom.set_xlabel(label)
        bottom.set_ylabel(differential)
        _legendAbove(bottom, max(np.nanmax(restored / width, initial=0), np.nanmax(averaged / width, initial=0)))
    _save(figure, path)


def mapsPage(path, events, wPhi):
    """x_B against Q^2 and t against x_B, counts and cross-section, with the limits."""
    q2, xB, t = events[:, kColQ2], events[:, kColXB], events[:, kColT]
    xBRange = (xBLower(kQ2Min) * 0.9, xBUpper(kQ2Max) * 1.02)
    q2Bins = [np.linspace(kQ2Min - 0.1, kQ2Max + 0.1, kMapBins + 1), np.linspace(*xBRange, kMapBins + 1)]
    tBins = [np.linspace(*xBRange, kMapBins + 1), np.linspace(kTLowFloor - 0.05, 0.0, kMapBins + 1)]
    figure, axes = _figure(2, 2, f"Kinematic maps with the limits of the sample, {len(events)} events")
    panels = (
        (axes[0, 0], q2, xB, q2Bins, None, "events per cell", _drawXBQ2Limits),
        (axes[0, 1], xB, t, tBins, None, "events per cell", _drawTXBLimits),
        (axes[1, 0], q2, xB, q2Bins, wPhi, r"$d^2\sigma/dQ^2dx_B$ [nb/GeV$^2$] ($w_\phi$)", _drawXBQ2Limits),
        (axes[1, 1], xB, t, tBins, wPhi, r"$d^2\sigma/dx_Bdt$ [nb/GeV$^2$] ($w_\phi$)", _drawTXBLimits),
    )
    for panel, x, y, bins, weights, label, limits in panels:
        mesh = _map(panel, x, y, bins, weights, perArea=weights is not None)
        figure.colorbar(mesh, ax=panel, label=label)
        limits(panel)
    for panel in axes[:, 0]:
        panel.set_xlabel(r"$Q^2$ [GeV$^2$]")
        panel.set_ylabel(r"$x_B$")
    for panel in axes[:, 1]:
        panel.set_xlabel(r"$x_B$")
        panel.set_ylabel(r"$t$ [GeV$^2$]")
    _save(figure, path)


def _momentumAndAngle(momenta):
    """Momentum [GeV] and polar angle to the beam [deg] of three-momenta (n, 3)."""
    size = np.sqrt((momenta * momenta).sum(axis=1))
    with np.errstate(invalid="ignore", divide="ignore"):
        angle = np.degrees(np.arccos(np.clip(momenta[:, 2] / size, -1.0, 1.0)))
    return size, angle


def _countsWithShape(axes, values, wPhi, label, unit):
    """Event counts, with the w_phi-weighted shape scaled to the same number of events."""
    counts, edges, _ = axes.hist(values, bins=kBins, color="tab:blue", label="events")
    weighted, _ = np.histogram(values, bins=edges, weights=wPhi)
    highest = counts.max(initial=0)
    if weighted.sum() > 0:
        scaled = weighted * (counts.sum() / weighted.sum())
        axes.stairs(scaled, edges, color="tab:orange", label=r"weighted $w_\phi$, scaled to the events")
        highest = max(highest, scaled.max())
    axes.set_xlabel(label)
    axes.set_ylabel(_perBin(edges, unit))
    _legendAbove(axes, highest)


def finalStatePage(path, events, wPhi, minPhotonAngleDeg):
    """Momentum and polar angle of e', gamma and p', and the photon's angle to the beam."""
    particles = (("electron", kColElectron, "tab:green"), ("photon", kColPhoton, "tab:red"),
                 ("proton", kColProton, "tab:purple"))
    figure, axes = _figure(2, 4, f"Final state in the laboratory, {len(events)} events")
    for column, (name, columns, colour) in enumerate(particles):
        size, angle = _momentumAndAngle(events[:, columns])
        _countsWithShape(axes[0, column], size, wPhi, f"{name} momentum [GeV]", "GeV")
        _countsWithShape(axes[1, column], angle, wPhi, f"{name} polar angle [deg]", "deg")
        axes[1, 3].scatter(angle, size, s=1, color=colour, label=name, rasterized=True)
    axes[1, 3].set_xlabel("polar angle [deg]")
    axes[1, 3].set_ylabel("momentum [GeV]")
    _legend(axes[1, 3], markerscale=6)

    _, photonAngle = _momentumAndAngle(events[:, kColPhoton])
    panel = axes[0, 3]
    smallest = max(np.nanmin(photonAngle), kSmallestAngleDeg) if len(photonAngle) else 1.0
    # A cut at 0 deg (no cut) has no place on the logarithmic axis.
    low = min(smallest, minPhotonAngleDeg / 2) if minPhotonAngleDeg > 0 else smallest
    edges = np.geomspace(low, 180.0, kBins + 1)
    panel.hist(photonAngle, bins=edges, color="tab:red", label="events")
    if minPhotonAngleDeg > 0:
        below = np.count_nonzero(photonAngle < minPhotonAngleDeg)
        panel.axvline(minPhotonAngleDeg, color="k", ls="--",
                      label=f"fiducial cut {minPhotonAngleDeg:g} deg: {below} events below")
    panel.set_xscale("log")
    panel.set_xlabel("photon angle to the beam [deg]")
    panel.set_ylabel("events per bin")
    _legend(panel)
    _save(figure, path)


def _logHistogram(axes, values, label, colour):
    """Step histogram of the positive values in logarithmic bins."""
    positive = values[values > 0]
    if len(positive):
        low, high = positive.min(), positive.max()
        edges = np.geomspace(low, max(high, low * kLeastLogSpan), kBins + 1)
        axes.hist(positive, bins=edges, histtype="step", lw=1.5, color=colour, label=label)


def weightsPage(path, events, w, wPhi, sigmaBar, above):
    """Weights on a log scale, the ceiling, and where the events above it lie."""
    figure, axes = _figure(2, 2, f"Weights, {np.count_nonzero(above)} of {len(events)} events above the ceiling")
    panel = axes[0, 0]
    _logHistogram(panel, w, r"$w$", "k")
    _logHistogram(panel, wPhi, r"$w_\phi$", "tab:orange")
    panel.set_xscale("log")
    panel.set_yscale("log")
    panel.set_xlabel("event weight [nb]")
    panel.set_ylabel("events per bin")
    _legend(panel)

    panel = axes[0, 1]
    _logHistogram(panel, sigmaBar, r"$w \cdot N_{trials} / V$", "k")
    panel.axvline(kSigmaCeiling, color="tab:red", ls="--", label=f"ceiling {kSigmaCeiling:g} nb/GeV$^4$")
    panel.set_xscale("log")
    panel.set_yscale("log")
    panel.set_xlabel(r"$\bar\sigma = w \cdot N_{trials} / V$ [nb/GeV$^4$]")
    panel.set_ylabel("events per bin")
    _legend(panel)

    q2, xB, t = events[:, kColQ2], events[:, kColXB], events[:, kColT]
    for panel, x, y, limits, xLabel, yLabel in (
            (axes[1, 0], q2, xB, _drawXBQ2Limits, r"$Q^2$ [GeV$^2$]", r"$x_B$"),
            (axes[1, 1], xB, t, _drawTXBLimits, r"$x_B$", r"$t$ [GeV$^2$]")):
        panel.scatter(x[~above], y[~above], s=1, color="0.75", label="at or below the ceiling", rasterized=True)
        panel.scatter(x[above], y[above], s=6, color="tab:red", label="above the ceiling", rasterized=True)
        limits(panel)
        panel.set_xlabel(xLabel)
        panel.set_ylabel(yLabel)
    _save(figure, path)
