#!/usr/bin/env python3
"""Compares two screenshots of the same window (say the Linux and the Windows
build): they must have the same size, and the share of pixels whose colours
match within a tolerance must reach a threshold.

Text is drawn by different font engines on the two systems, so a few per cent
of the pixels (the glyph edges) may differ; a window whose layout moved does
not pass. Prints the share; exits 0 when it passes, 1 when not, 2 on errors.

Uses ImageMagick's identify and compare (compare -metric AE counts the
pixels that differ by more than the fuzz).
"""

import argparse
import subprocess
import sys

# Measured on the program's screens: the Windows program under wine against
# the Linux one matched 0.979 (login), 0.985 (stamp) and 0.979 (settings),
# the fonts' rendering making the difference; a Linux shot against a copy of
# itself moved by 3 pixels across matched 0.938 (login), moved by 2 down
# 0.918 (stamp). The threshold lies between.
DEFAULT_FUZZ = 10.0
DEFAULT_THRESHOLD = 0.97


def size_of(path):
    r = subprocess.run(["identify", "-format", "%w %h\n", path], capture_output=True, text=True, timeout=30)
    if r.returncode != 0:
        raise RuntimeError("identify %s: %s" % (path, r.stderr.strip()))
    w, h = r.stdout.split("\n")[0].split()
    return int(w), int(h)


def differing_pixels(a, b, fuzz):
    # compare writes the metric on standard error and exits 1 when the
    # pictures differ; 2 is its error.
    r = subprocess.run(["compare", "-metric", "AE", "-fuzz", "%g%%" % fuzz, a, b, "null:"],
                       capture_output=True, text=True, timeout=60)
    if r.returncode not in (0, 1):
        raise RuntimeError("compare: " + r.stderr.strip())
    return int(float(r.stderr.split()[0]))


def match_share(a, b, fuzz):
    """The share of matching pixels, or None when the sizes differ."""
    sa, sb = size_of(a), size_of(b)
    if sa != sb:
        return None, sa, sb
    total = sa[0] * sa[1]
    return 1.0 - differing_pixels(a, b, fuzz) / total, sa, sb


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("first")
    p.add_argument("second")
    p.add_argument("--fuzz", type=float, default=DEFAULT_FUZZ,
                   help="colour tolerance in per cent of the full range (default %(default)s)")
    p.add_argument("--threshold", type=float, default=DEFAULT_THRESHOLD,
                   help="share of matching pixels needed, 0 to 1 (default %(default)s)")
    args = p.parse_args()
    try:
        share, sa, sb = match_share(args.first, args.second, args.fuzz)
    except (RuntimeError, ValueError, IndexError, OSError, subprocess.TimeoutExpired) as e:
        print("compare-shots: %s" % e, file=sys.stderr)
        return 2
    if share is None:
        print("FAILED %s and %s differ in size: %dx%d and %dx%d" % ((args.first, args.second) + sa + sb))
        return 1
    verdict = "ok" if share >= args.threshold else "FAILED"
    print("%s %s and %s: %.4f of the pixels match within %g%% (needed %.4f)"
          % (verdict, args.first, args.second, share, args.fuzz, args.threshold))
    return 0 if verdict == "ok" else 1


if __name__ == "__main__":
    sys.exit(main())
