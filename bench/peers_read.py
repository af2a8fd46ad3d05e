#!/usr/bin/python3
"""Times python-igraph's reader of a GML or Pajek file alone, the best of three reads, and prints
one JSON object with the format and the seconds.

usage: peers_read.py INPUT.gml|INPUT.net
"""
import json
import sys
import time

import igraph

path = sys.argv[1]
gml = path.endswith(".gml")
best = None
for _ in range(3):
    start = time.perf_counter()
    graph = igraph.Graph.Read_GML(path) if gml else igraph.Graph.Read_Pajek(path)
    seconds = time.perf_counter() - start
    best = seconds if best is None else min(best, seconds)
print(json.dumps({"format": "gml" if gml else "pajek", "seconds": round(best, 3),
                  "nodes": graph.vcount(), "edges": graph.ecount()}))
