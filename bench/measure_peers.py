#!/usr/bin/python3
"""python-igraph's call for each measure on a GraphML file, timed alone as measure_call times the
command's, beside it: one JSON object per measure with both times and their ratio. The two take
turns, BENCH_MEASURE_REPEATS times each (default 3), and the medians are compared, so that a
change in the machine's load falls on both; pin the process to a core with taskset for a steady
ratio.

usage: measure_peers.py MEASURE_CALL INPUT.graphml MEASURE...
"""
import json
import os
import statistics
import subprocess
import sys
import time

import igraph

measure_call, path, measures = sys.argv[1], sys.argv[2], sys.argv[3:]
graph = igraph.Graph.Read_GraphML(path)
directed = graph.is_directed()
calls = {
    "degree": lambda: graph.degree(),
    "component": lambda: graph.connected_components(mode="weak"),
    "component:strong": lambda: graph.connected_components(mode="strong"),
    "community:leiden": lambda: graph.as_undirected(mode="each").community_leiden(
        objective_function="modularity", n_iterations=2),
    "community:louvain": lambda: graph.as_undirected(mode="each").community_multilevel(),
    "pagerank": lambda: graph.pagerank(directed=directed),
    "betweenness": lambda: graph.betweenness(directed=directed),
    "closeness": lambda: graph.closeness(mode="out" if directed else "all"),
    "eigenvector": lambda: graph.eigenvector_centrality(directed=directed),
    "hub": lambda: graph.hub_score(),
    "authority": lambda: graph.authority_score(),
    "coreness": lambda: graph.coreness(),
    "clustering": lambda: graph.transitivity_local_undirected(mode="zero"),
}
repeats = int(os.environ.get("BENCH_MEASURE_REPEATS", "3"))
for measure in measures:
    ours, theirs = [], []
    for _ in range(repeats):
        row = json.loads(subprocess.run([measure_call, path, measure, "nodes"], check=True,
                                        capture_output=True, text=True).stdout)
        ours.append(row["seconds"])
        start = time.perf_counter()
        calls[measure]()
        theirs.append(round(time.perf_counter() - start, 3))
    ours_median, theirs_median = statistics.median(ours), statistics.median(theirs)
    print(json.dumps({"measure": measure, "nodes": row["nodes"], "edges": row["edges"],
                      "ours": ours_median, "igraph": theirs_median, "ours_runs": ours,
                      "igraph_runs": theirs,
                      "ratio": round(ours_median / theirs_median, 2) if theirs_median > 0
                      else None}),
          flush=True)
