#!/usr/bin/env python3
"""Writes tests/surface/hsl_reference.inc: what AdjustHsl makes of a few hundred colours.

An implementation of the colour rule of its own, written from the rule's text and sharing no
code with the program: every intermediate value is formed in double precision (Python's
float) and stored as a 32-bit real; comparisons use the tolerance 1e-7. Run it once when the
rule changes; the test compares the program's fast path and step-by-step conversion with the
file it writes.
"""
import math
import os
import struct

EPS = 1e-7


def f32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


def trunc(x):
    return int(math.trunc(x))


def clamp(v, low, high):
    if v - low < -EPS:
        return f32(low)
    if v - high > EPS:
        return f32(high)
    return v


def rgb_to_hsl(red, green, blue):
    r, g, b = f32(red / 255), f32(green / 255), f32(blue / 255)
    mx, mn = max(r, g, b), min(r, g, b)
    hue = 0.0
    if mx != mn:
        d = f32(mx - mn)
        if mx == r and g >= b:
            hue = f32(60 * (g - b) / d)
        elif mx == r:
            hue = f32(60 * (g - b) / d + 360)
        elif mx == g:
            hue = f32(60 * (b - r) / d + 120)
        else:
            hue = f32(60 * (r - g) / d + 240)
    light = f32((mx + mn) / 2)
    d = f32(mx - mn)
    if abs(light) <= EPS or mx == mn:
        sat = 0.0
    elif light > EPS and light - 0.5 <= EPS:
        sat = f32(d / (mx + mn))
    elif light - 0.5 > EPS:
        sat = f32(d / (2 - (mx + mn)))
    else:
        sat = 0.0
    hue, sat, light = clamp(hue, 0, 360), clamp(sat, 0, 1), clamp(light, 0, 1)
    return trunc(hue), trunc(f32(sat * 100)), trunc(f32(light * 100))


def hsl_to_rgb(hue, saturation, lightness):
    s = clamp(f32(saturation / 100), 0, 1)
    l = clamp(f32(lightness / 100), 0, 1)
    if abs(s) <= EPS:
        v = trunc(f32(l * 255))
        return v, v, v
    q = f32(l * (1 + s)) if l - 0.5 < -EPS else f32(l + s - l * s)
    p = f32(2 * l - q)
    h = f32(hue / 360)
    out = []
    for t in (f32(h + 0.3333333), h, f32(h - 0.3333333)):
        if t < -EPS:
            t = f32(t + 1)
        if t - 1 > EPS:
            t = f32(t - 1)
        if 6 * t - 1 < -EPS:
            c = f32(p + (q - p) * 6 * t)
        elif 2 * t - 1 < -EPS:
            c = q
        elif 3 * t - 2 < -EPS:
            c = f32(p + (q - p) * (0.6666666666666666 - t) * 6)
        else:
            c = p
        out.append(trunc(f32(c * 255)))
    return tuple(out)


def adjust(colour, dh, ds, dl):
    h, s, l = rgb_to_hsl((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF)
    r, g, b = hsl_to_rgb(trunc(h + f32(dh)), trunc(s + f32(ds)), trunc(l + f32(dl)))
    r, g, b = (max(0, min(255, v)) & 0xFF for v in (r, g, b))
    return r << 16 | g << 8 | b


# Deltas that keep every hue within the reach of the rule (-240 to 600 degrees).
DELTAS = [(0, 0, 0), (30, 10, -5), (120, 0, 0), (-200, 25, 15), (0.5, 0.7, -0.3), (240, -40, 60)]


def colours():
    out = [0x000000, 0xFFFFFF, 0x808080, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF,
           0x7F7F7F, 0x010101, 0xFEFEFE, 0xFF0001, 0x01FF00, 0x0001FF, 0x1F140A]
    x = 12345
    while len(out) < 300:  # a fixed linear congruential sequence over the whole cube
        x = (x * 1103515245 + 12345) % (1 << 31)
        out.append(x >> 7 & 0xFFFFFF)
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "tests", "surface", "hsl_reference.inc")
    with open(path, "w") as f:
        f.write("// Written by tools/hsl_reference.py from an implementation of the colour rule of its\n")
        f.write("// own; regenerate it only when the rule itself changes.\n")
        f.write("// Deltas (hue, saturation, lightness), in the order of the columns below.\n")
        f.write("constexpr float kHslReferenceDeltas[][3] = {\n")
        for d in DELTAS:
            f.write("    {%sf, %sf, %sf},\n" % tuple(repr(float(v)) for v in d))
        f.write("};\n")
        f.write("// Colour 0xRRGGBB, then AdjustHsl's result for each delta.\n")
        f.write("constexpr uint32_t kHslReference[][%d] = {\n" % (1 + len(DELTAS)))
        for c in colours():
            f.write("    {" + ", ".join("0x%06X" % v for v in [c] + [adjust(c, *d) for d in DELTAS]) + "},\n")
        f.write("};\n")


if __name__ == "__main__":
    main()
