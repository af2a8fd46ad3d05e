#!/usr/bin/python3
"""Betweenness from a sample of sources beside the exact values on the same graph: for each
sample size, the seconds of both and the Spearman correlation of the sampled ranking with the
exact one. Prints one JSON object per sample size.

usage: sampled_betweenness.py MEASURE_CALL INPUT.graphml SOURCES...
"""
import json
import os
import subprocess
import sys
import tempfile

from scipy.stats import spearmanr

measure_call, path, samples = sys.argv[1], sys.argv[2], [int(n) for n in sys.argv[3:]]


def betweenness(directory, *options):
    values = os.path.join(directory, "values")
    row = json.loads(subprocess.run([measure_call, path, "betweenness", "nodes", *options,
                                     "values=" + values], check=True, capture_output=True,
                                    text=True).stdout)
    with open(values, encoding="utf-8") as lines:
        return row, [float(line) for line in lines]


with tempfile.TemporaryDirectory() as directory:
    exact, exact_values = betweenness(directory, "exact")
    for sources in samples:
        sampled, sampled_values = betweenness(directory, f"sources={sources}")
        print(json.dumps({"nodes": exact["nodes"], "edges": exact["edges"], "sources": sources,
                          "exact_seconds": exact["seconds"], "sampled_seconds": sampled["seconds"],
                          "spearman": round(spearmanr(exact_values, sampled_values)[0], 4)}),
              flush=True)
