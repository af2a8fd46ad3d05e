#!/usr/bin/python3
"""The whole job of `grivane apply Tintspread INPUT --param metric=score -o OUTPUT` written as a
NetworkX user and a python-igraph user would write it: read the GraphML file, colour the nodes
by their "score" with the same rule (values in ascending order, hues a golden-ratio step apart),
write GraphML. Timed from outside, by scripts/bench, with its peak memory.

usage: peers_apply.py networkx|igraph INPUT OUTPUT
"""

import pathlib
import random
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from peers import GOLDEN_RATIO, colour_of  # noqa: E402


def colours_by_value(values):
    """The colour of each value, walking the distinct values in ascending order."""
    r = random.randint(0, 32767) / 32767.0
    colour = {}
    for value in sorted(set(values)):
        r += GOLDEN_RATIO
        colour[value] = colour_of(r)
    return colour


def with_networkx(source, target):
    import networkx
    graph = networkx.read_graphml(source)
    scores = dict(graph.nodes(data="score"))
    colour = colours_by_value(scores.values())
    networkx.set_node_attributes(graph, {n: colour[v] for n, v in scores.items()}, "viewColor")
    networkx.write_graphml(graph, target)


def with_igraph(source, target):
    import igraph
    graph = igraph.Graph.Read_GraphML(source)
    scores = graph.vs["score"]
    colour = colours_by_value(scores)
    graph.vs["viewColor"] = [colour[v] for v in scores]
    graph.write_graphml(target)


if __name__ == "__main__":
    {"networkx": with_networkx, "igraph": with_igraph}[sys.argv[1]](sys.argv[2], sys.argv[3])
