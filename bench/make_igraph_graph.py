#!/usr/bin/python3
"""Writes a GraphML graph of a shape real networks have, made by python-igraph's generators with
seed 1: "barabasi" (N nodes, each joining 5 earlier ones by preferential attachment: a few hubs),
"geometric" (N points in the unit square joined within a radius giving about 5 neighbours each:
long paths, as roads), or "forestfire" (directed, as citations: N nodes copying their ambassadors'
links).

usage: make_igraph_graph.py barabasi|geometric|forestfire N OUTPUT.graphml
"""
import math
import random
import sys

import igraph

kind, count, output = sys.argv[1], int(sys.argv[2]), sys.argv[3]
random.seed(1)
if kind == "barabasi":
    graph = igraph.Graph.Barabasi(count, 5)
elif kind == "geometric":
    graph = igraph.Graph.GRG(count, math.sqrt(5 / (math.pi * count)))
    del graph.vs["x"], graph.vs["y"]
elif kind == "forestfire":
    graph = igraph.Graph.Forest_Fire(count, 0.35, 0.3, 1, directed=True)
else:
    sys.exit(f"unknown shape {kind}")
graph.write_graphml(output)
