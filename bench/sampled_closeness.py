#!/usr/bin/python3
"""Closeness from a sample of sources, and igraph's closeness within a cutoff distance, beside the
exact values on the same graph. For each sample size and each cutoff: the seconds, the Spearman
correlation with the exact ranking, the share of nodes left in the same of five quantile classes
(what --bins 5 shows), and how far a node's place on the colour map moves (the map spans the
lowest to the highest value): the mean, and the share of nodes moved by more than a twentieth.
Prints one JSON object per sample size or cutoff. The cutoffs are igraph's call alone
(igraph_closeness_cutoff; python-igraph's binding of this release passes every cutoff as 1).

usage: sampled_closeness.py MEASURE_CALL INPUT.graphml SOURCES... [cutoff=D...]
"""
import json
import math
import os
import subprocess
import sys
import tempfile
from scipy.stats import rankdata, spearmanr

measure_call, path = sys.argv[1], sys.argv[2]
samples = [int(a) for a in sys.argv[3:] if not a.startswith("cutoff=")]
cutoffs = [float(a[7:]) for a in sys.argv[3:] if a.startswith("cutoff=")]


def closeness(directory, *options):
    values = os.path.join(directory, "values")
    row = json.loads(subprocess.run([measure_call, path, "closeness", "nodes", *options,
                                     "values=" + values], check=True, capture_output=True,
                                    text=True).stdout)
    with open(values, encoding="utf-8") as lines:
        return row, [float(line) for line in lines]


def classes(values):
    ranks = rankdata(values)
    return [min(4, int(5 * (r - 1) / len(values))) for r in ranks]


def places(values):
    low, high = min(values), max(values)
    return [(v - low) / (high - low) if high > low else 0.5 for v in values]


def compared(exact, other):
    kept = [i for i, v in enumerate(exact) if not math.isnan(v)]
    if any(math.isnan(other[i]) for i in kept) or \
            any(not math.isnan(other[i]) for i, v in enumerate(exact) if math.isnan(v)):
        return {"same_missing": False}
    e, o = [exact[i] for i in kept], [other[i] for i in kept]
    same = sum(a == b for a, b in zip(classes(e), classes(o))) / len(kept)
    moves = [abs(a - b) for a, b in zip(places(e), places(o))]
    return {"same_missing": True, "spearman": round(spearmanr(e, o)[0], 4),
            "same_class": round(same, 4), "mean_move": round(sum(moves) / len(moves), 4),
            "moved_over_5pct": round(sum(m > 0.05 for m in moves) / len(moves), 4)}


with tempfile.TemporaryDirectory() as directory:
    exact, exact_values = closeness(directory, "exact")
    head = {"graph": os.path.basename(path), "nodes": exact["nodes"], "edges": exact["edges"],
            "exact_seconds": exact["seconds"]}
    for sources in samples:
        sampled, values = closeness(directory, f"sources={sources}")
        print(json.dumps({**head, "sources": sources, "seconds": sampled["seconds"],
                          **compared(exact_values, values)}), flush=True)
    for cutoff in cutoffs:
        row, values = closeness(directory, f"cutoff={cutoff:g}")
        print(json.dumps({**head, "cutoff": cutoff, "seconds": row["seconds"],
                          **compared(exact_values, values)}), flush=True)
