#!/usr/bin/env python3
"""Design the four wavelength-band FIR kernels and write band_kernels.cpp.

Run from the repository root:

    python3 engine/kernels/design_band_kernels.py

It designs the kernels, checks every one against its response mask, prints
the measured figures and margins, and rewrites engine/kernels/band_kernels.cpp.
The exit status is non-zero (and the .cpp is left untouched) if any kernel
misses its mask. The output is deterministic: the same numpy/scipy install
gives the same bytes on every run. The committed file was produced with
numpy 1.24.2 and scipy 1.10.1 (Debian 12 python3-numpy / python3-scipy);
other versions may differ in the last bits of some taps.

Conventions
-----------
Sampling is 50 samples per metre (20 mm per sample), so frequencies are in
cycles per metre, wavelength = 1/f metres, and Nyquist is f = 25 (40 mm).
A kernel h has odd length M and delay D = (M-1)/2; its real zero-phase
amplitude is

    A(f) = h[D] + 2 * sum_{m=1..D} h[D+m] * cos(2*pi*f*m/50)

and the gain is |A(f)|.

Method
------
Each kernel is a Type-I (odd length, symmetric) equiripple band-pass from
scipy.signal.remez (Parks-McClellan exchange, fs=50, maxiter=300, default
grid density 16) with three bands: lower stop (desired 0), pass (desired
gain G) and upper stop (desired 0). The remez output is symmetric to
rounding only, so each pair (h[i], h[M-1-i]) is replaced by its mean, making
the kernel exactly symmetric bit for bit.

Each design stop band covers its required stop range, so the equiripple
stop level holds over all of it. The design pass edges sit close to the
required 0.9 edges: some just outside them, some just inside (band 1 long
side, band 3 both sides), where the start of the transition still keeps
the gain inside the ripple interval, as the printed figures show. G is the
middle of the allowed pass-band ripple interval, except in band 3 where
0.99 balances the droop towards the 0.9 edges. The weights set the ratio of
pass ripple to stop ripple. Edges, weights and G were found by a small
search (then rounded) for similar relative margins on every limit while
keeping the -6 dB wavelengths within about 2 % of their nominal values:
the transitions of an equiripple design are nearly symmetric about the
-6 dB point, while the nominal -6 dB points sit close to the 0.9 edges, so
the two goals pull against each other. They are fixed here; the script
does no search.

Design bands, cycles per metre:

  band  M    G     weights         lower stop   pass          upper stop
  1    279  0.99  400, 1, 9       0..9.31      9.96..24.06   24.5..25
  2    105  0.99  1.6, 1, 1       0..2.43      3.23..10.12   11.3..25
  3    279  0.99  2.85, 1, 15.8   0..0.632     0.976..3.473  3.902..25
  4    419  0.96  2.2, 1, 37.9    0..0.0315    0.251..1.075  1.446..25

The same edges as wavelengths:

  band  lower stop   pass                upper stop
  1     > 107.4 mm   100.4..41.56 mm     40.82..40 mm
  2     > 411.5 mm   309.6..98.81 mm     < 88.50 mm
  3     > 1582 mm    1025..287.9 mm      < 256.3 mm
  4     > 31.75 m    3984..930.2 mm      < 691.6 mm

Band 1 has no real upper stop band (30 mm is beyond Nyquist), but its pass
band must end between 41.6 mm and 40 mm with the gain near zero at Nyquist.
The short third band 24.5..25 pins the Type-I response down there, which a
Type-I kernel otherwise leaves free.

Mask checked (gain on a grid of 200001 points from 0 to 25 cycles/m plus
every edge point below; stop limits are strict, ripple bounds inclusive):

  every band: gain at DC (the taps' sum) below 0.0001; the equiripple
          design leaves it at its stop level, so an equal share of the sum
          is taken off every tap

  band 1: f <= 1/0.1075       gain < 0.0001 (includes DC)
          1/0.1004..1/0.0416  0.95 <= gain <= 1.03
          f >= 24.5           gain < 0.01 (the design stop band by Nyquist)
  band 2: f <= 1/0.435        gain < 0.023
          1/0.3101..1/0.0990  0.95 <= gain <= 1.03
          f >= 1/0.087        gain < 0.037
  band 3: f <= 1/1.667        gain < 0.016
          1/1.039..1/0.2867   0.91 <= gain <= 1.05
          f >= 1/0.256        gain < 0.003
  band 4: f <= 1/33           gain < 0.021
          1/3.810..1/0.941    0.92 <= gain <= 1.00
          f >= 1/0.690        gain < 0.0013

The ripple interval is enforced over the whole range where the gain must be
at least 0.9, not only its flat interior; since every ripple interval lies
above 0.9, this also covers the gain >= 0.9 requirement. In addition the
gain must cross 0.5 exactly twice, each time within 3 % in wavelength of
the nominal -6 dB point (band 1: 101.7 and 41.4 mm; band 2: 344.8 and
94.9 mm; band 3: 1194 and 277.8 mm; band 4: 6667 and 851 mm), and nowhere
may the gain exceed the top of the ripple interval.
"""

import os
import sys

try:
    import numpy as np
    import scipy
    from scipy import optimize, signal
except ImportError:
    # Some shells put a python3 without numpy/scipy first on PATH; the Debian
    # interpreter has both.
    system_python = "/usr/bin/python3"
    if os.path.exists(system_python) and os.path.realpath(sys.executable) != os.path.realpath(
        system_python
    ):
        os.execv(system_python, [system_python] + sys.argv)
    raise

FS = 50.0  # samples per metre
NYQUIST = FS / 2.0
GRID_POINTS = 200001
MINUS6_TOLERANCE = 0.03  # relative, in wavelength
DC_LIMIT = 1e-4  # gain at DC, the taps' sum

OUTPUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "band_kernels.cpp")

# Wavelengths in metres. "stop_long": every longer wavelength is a stop band;
# "stop_short": every shorter one is (None: nothing below Nyquist).
BANDS = [
    dict(
        band=1,
        label="30-100 mm",
        taps=279,
        edges=[0.0, 9.31, 9.96, 24.06, 24.5, NYQUIST],
        gain=0.99,
        weights=[400.0, 1.0, 9.0],
        stop_long=(0.1075, 0.0001),
        pass_range=(0.1004, 0.0416),
        ripple=(0.95, 1.03),
        stop_short=None,
        nyquist_limit=0.01,
        minus6=(0.1017, 0.0414),
    ),
    dict(
        band=2,
        label="100-300 mm",
        taps=105,
        edges=[0.0, 2.43, 3.23, 10.12, 11.3, NYQUIST],
        gain=0.99,
        weights=[1.6, 1.0, 1.0],
        stop_long=(0.435, 0.023),
        pass_range=(0.3101, 0.0990),
        ripple=(0.95, 1.03),
        stop_short=(0.087, 0.037),
        nyquist_limit=None,
        minus6=(0.3448, 0.0949),
    ),
    dict(
        band=3,
        label="300-1000 mm",
        taps=279,
        edges=[0.0, 0.632, 0.976, 3.473, 3.902, NYQUIST],
        gain=0.99,
        weights=[2.85, 1.0, 15.8],
        stop_long=(1.667, 0.016),
        pass_range=(1.039, 0.2867),
        ripple=(0.91, 1.05),
        stop_short=(0.256, 0.003),
        nyquist_limit=None,
        minus6=(1.194, 0.2778),
    ),
    dict(
        band=4,
        label="1000-3000 mm",
        taps=419,
        edges=[0.0, 0.0315, 0.251, 1.075, 1.446, NYQUIST],
        gain=0.96,
        weights=[2.2, 1.0, 37.9],
        stop_long=(33.0, 0.021),
        pass_range=(3.810, 0.941),
        ripple=(0.92, 1.00),
        stop_short=(0.690, 0.0013),
        nyquist_limit=None,
        minus6=(6.667, 0.851),
    ),
]


def design(params):
    h = signal.remez(
        params["taps"],
        params["edges"],
        [0.0, params["gain"], 0.0],
        weight=params["weights"],
        fs=FS,
        maxiter=300,
    )
    h = np.asarray(h, dtype=np.float64)
    # The equiripple stop level holds down to DC, so the taps sum to up to
    # that level (band 2: 0.0145, band 4: -0.0122) and the rail's long waves,
    # its largest, leak into the band by as much. An equal share of the sum
    # taken off every tap zeroes the gain at DC; the change is the kernel's
    # shortest low-pass, which has fallen to its side lobes well below every
    # pass band.
    h = h - h.sum() / len(h)
    mirrored = 0.5 * (h + h[::-1])
    assert np.array_equal(mirrored, mirrored[::-1])
    return mirrored


def amplitude(h, f):
    """Zero-phase amplitude A(f) at the frequencies f (cycles per metre)."""
    d = (len(h) - 1) // 2
    m = np.arange(1, d + 1, dtype=np.float64)
    f = np.atleast_1d(np.asarray(f, dtype=np.float64))
    out = np.empty_like(f)
    chunk = 8192
    for start in range(0, len(f), chunk):
        fc = f[start : start + chunk]
        cosines = np.cos(2.0 * np.pi * np.outer(fc, m) / FS)
        out[start : start + chunk] = h[d] + 2.0 * (cosines @ h[d + 1 :])
    return out


def gain_at(h, f):
    return float(abs(amplitude(h, f)[0]))


def check(params, h):
    """Measure h against its mask; return (ok, report lines)."""
    edges_m = [params["stop_long"][0], *params["pass_range"]]
    if params["stop_short"]:
        edges_m.append(params["stop_short"][0])
    f = np.union1d(np.linspace(0.0, NYQUIST, GRID_POINTS), 1.0 / np.array(edges_m))
    g = np.abs(amplitude(h, f))
    ok = True
    lines = []

    def limit_line(name, measured, limit):
        nonlocal ok
        passed = measured < limit
        ok &= passed
        db = 20.0 * np.log10(limit / measured)
        lines.append(
            f"  {name:<34} worst {measured:.3e}  limit {limit:g}  "
            f"margin {100.0 * (1.0 - measured / limit):5.1f} % ({db:.1f} dB)"
            + ("" if passed else "  FAIL")
        )

    # Long waves must not leak in: the taps sum to (nearly) nothing.
    limit_line("at DC (the taps' sum):", abs(float(h.sum())) + 1e-300, DC_LIMIT)
    wl_long, lim_long = params["stop_long"]
    limit_line(f"stop, longer than {wl_long * 1000:g} mm:", g[f <= 1.0 / wl_long].max(), lim_long)
    if params["stop_short"]:
        wl_short, lim_short = params["stop_short"]
        limit_line(
            f"stop, shorter than {wl_short * 1000:g} mm:", g[f >= 1.0 / wl_short].max(), lim_short
        )
    if params["nyquist_limit"] is not None:
        limit_line("at Nyquist (40 mm):", gain_at(h, NYQUIST), params["nyquist_limit"])
        near_nyquist = g[f >= params["edges"][4]].max()
        limit_line("design stop band 40..40.8 mm:", near_nyquist, params["nyquist_limit"])

    lo, hi = params["ripple"]
    p_long, p_short = params["pass_range"]
    in_pass = (f >= 1.0 / p_long) & (f <= 1.0 / p_short)
    pmin, pmax = g[in_pass].min(), g[in_pass].max()
    passed = lo <= pmin and pmax <= hi
    ok &= passed
    lines.append(
        f"  {f'pass, {p_long * 1000:g}..{p_short * 1000:g} mm:':<34} gain {pmin:.4f}..{pmax:.4f}  "
        f"limits {lo:g}..{hi:g}  margin {pmin - lo:+.4f} / {hi - pmax:+.4f}"
        + ("" if passed else "  FAIL")
    )
    lines.append(
        f"  {'gain at the 0.9 edges:':<34} {gain_at(h, 1.0 / p_long):.4f} at {p_long * 1000:g} mm, "
        f"{gain_at(h, 1.0 / p_short):.4f} at {p_short * 1000:g} mm"
    )
    gmax = g.max()
    passed = gmax <= hi
    ok &= passed
    lines.append(
        f"  {'largest gain anywhere:':<34} {gmax:.4f} at {1000.0 / f[g.argmax()]:.1f} mm"
        + ("" if passed else "  FAIL")
    )

    above = g >= 0.5
    crossings = np.flatnonzero(above[1:] != above[:-1])
    if len(crossings) != 2:
        ok = False
        lines.append(f"  gain crosses 0.5 {len(crossings)} times, expected 2  FAIL")
    else:
        for i, nominal in zip(crossings, params["minus6"]):
            fc = optimize.brentq(lambda x: gain_at(h, x) - 0.5, f[i], f[i + 1], xtol=1e-12)
            wl = 1.0 / fc
            err = wl / nominal - 1.0
            passed = abs(err) <= MINUS6_TOLERANCE
            ok &= passed
            lines.append(
                f"  {f'-6 dB near {nominal * 1000:g} mm:':<34} {wl * 1000:.1f} mm  "
                f"({100.0 * err:+.2f} %, tolerance {100.0 * MINUS6_TOLERANCE:g} %)"
                + ("" if passed else "  FAIL")
            )
    return ok, lines


def format_double(x):
    text = "%.17g" % x
    if float(text) != x:
        raise ValueError(f"{text} does not round-trip")
    if not any(c in text for c in ".en"):
        text += ".0"
    return text


def render(kernels):
    # Three taps per line keeps every line within 100 columns; the tables are
    # fenced from clang-format, which would otherwise realign them into columns.
    per_line = 3
    out = [
        "// Generated by engine/kernels/design_band_kernels.py; do not edit by hand.",
        "// Regenerate with: python3 engine/kernels/design_band_kernels.py",
        f"// (numpy {np.__version__}, scipy {scipy.__version__}).",
        "",
        '#include "band_kernels.h"',
        "",
        "namespace kestova {",
        "",
        "// clang-format off",
        "",
    ]
    for params, h in kernels:
        n = len(h)
        out.append(
            f"// Band {params['band']}, {params['label']}: {n} taps, delay {(n - 1) // 2} samples."
        )
        out.append(f"static constexpr double kBand{params['band']}Taps[{n}] = {{")
        values = [format_double(float(v)) for v in h]
        for i in range(0, n, per_line):
            out.append("    " + ", ".join(values[i : i + per_line]) + ",")
        out.append("};")
        out.append("")
    out.append("// clang-format on")
    out.append("")
    out.append("const std::array<BandKernel, 4> kBandKernels = {{")
    for params, _ in kernels:
        out.append(f"    {{{params['band']}, kBand{params['band']}Taps}},")
    out.append("}};")
    out.append("")
    out.append("}  // namespace kestova")
    return "\n".join(out) + "\n"


def main():
    # --check: design again and compare with the checked-in tables instead of
    # writing them (the test suite runs this).
    check_only = "--check" in sys.argv[1:]
    kernels = []
    all_ok = True
    for params in BANDS:
        h = design(params)
        ok, lines = check(params, h)
        all_ok &= ok
        verdict = "meets mask" if ok else "FAILS mask"
        print(f"Band {params['band']} ({params['label']}), M = {len(h)}: {verdict}")
        print("\n".join(lines))
        kernels.append((params, h))
    if not all_ok:
        print("At least one kernel misses its mask; band_kernels.cpp not written.", file=sys.stderr)
        return 1
    text = render(kernels)
    if check_only:
        with open(OUTPUT, encoding="ascii") as fh:
            if fh.read() != text:
                print(f"{os.path.relpath(OUTPUT)} differs from what this script designs",
                      file=sys.stderr)
                return 1
        print(f"{os.path.relpath(OUTPUT)} is what this script designs")
        return 0
    with open(OUTPUT, "w", encoding="ascii", newline="\n") as fh:
        fh.write(text)
    print(f"Wrote {os.path.relpath(OUTPUT)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
