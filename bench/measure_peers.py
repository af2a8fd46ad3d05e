#!/usr/bin/python3
"""python-igraph's call for each measure on a GraphML file, timed alone as measure_call times the
command's, beside it: one JSON object per measure with both times and their ratio.

usage: measure_peers.py MEASURE_CALL INPUT.graphml MEASURE...
"""
import json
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
for measure in measures:
    ours = json.loads(subprocess.run([measure_call, path, measure, "nodes"], check=True,
                                     capture_output=True, text=True).stdout)
    start = time.perf_counter()
    calls[measure]()
    theirs = time.perf_counter() - start
    print(json.dumps({"measure": measure, "nodes": ours["nodes"], "edges": ours["edges"],
                      "ours": ours["seconds"], "igraph": round(theirs, 3),
                      "ratio": round(ours["seconds"] / theirs, 2) if theirs > 0 else None}),
          flush=True)
