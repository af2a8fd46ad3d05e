"""Prints the smallest CIEDE2000 distance between any two of the colours given as #rrggbb
arguments, as a person with deuteranopia sees them: colorspacious simulates the deficiency (at full
severity) and converts to CIELAB; colormath computes the distance."""

import itertools
import sys

import colorspacious
import numpy
from colormath.color_diff_matrix import delta_e_cie2000

DEUTERANOPIA = {"name": "sRGB1+CVD", "cvd_type": "deuteranomaly", "severity": 100}


def seen(hex_colour):
    rgb = numpy.array([int(hex_colour[i:i + 2], 16) / 255 for i in (1, 3, 5)])
    simulated = numpy.clip(colorspacious.cspace_convert(rgb, DEUTERANOPIA, "sRGB1"), 0, 1)
    return colorspacious.cspace_convert(simulated, "sRGB1", "CIELab")


lab = [seen(colour) for colour in sys.argv[1:]]
print(min(delta_e_cie2000(a, numpy.array([b]))[0] for a, b in itertools.combinations(lab, 2)))
