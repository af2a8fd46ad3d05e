#!/usr/bin/python3
"""The colouring step written as a NetworkX user and a python-igraph user would write it.

Builds the same shapes of graph as bench_run (n nodes, 1, 1000 or n distinct measure values in
random order), then times the colouring step alone: grouping the nodes by value, walking the
values in ascending order with a golden-ratio hue step, and storing each node's colour as an
attribute. Graph building is not timed. Prints one JSON object per line.
"""

import argparse
import colorsys
import json
import math
import random
import time

import igraph
import networkx

GOLDEN_RATIO = 0.618033988749895


def colour_of(r):
    decimal_part = r - math.floor(r)
    red, green, blue = colorsys.hsv_to_rgb(
        int(decimal_part * 359) / 360.0, int(decimal_part * 100 + 100) / 255.0, 1.0)
    return "#%02x%02x%02xff" % (round(red * 255), round(green * 255), round(blue * 255))


def measures(n, distinct, seed):
    values = [(i % distinct) * 0.5 for i in range(n)]
    random.Random(seed).shuffle(values)
    return values


def colour_networkx(graph, start):
    classes = {}
    for node, value in graph.nodes(data="viewMetric"):
        classes.setdefault(value, []).append(node)
    r = start
    for value in sorted(classes):
        r += GOLDEN_RATIO
        colour = colour_of(r)
        for node in classes[value]:
            graph.nodes[node]["viewColor"] = colour


def colour_igraph(graph, start):
    classes = {}
    for index, value in enumerate(graph.vs["viewMetric"]):
        classes.setdefault(value, []).append(index)
    colours = [None] * graph.vcount()
    r = start
    for value in sorted(classes):
        r += GOLDEN_RATIO
        colour = colour_of(r)
        for index in classes[value]:
            colours[index] = colour
    graph.vs["viewColor"] = colours


def best_time(colour, graph, repeats):
    best = math.inf
    for _ in range(repeats):
        start = time.perf_counter()
        colour(graph, random.randint(0, 32767) / 32767.0)
        best = min(best, time.perf_counter() - start)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--sizes", type=int, nargs="+", default=[10000, 100000, 1000000])
    args = parser.parse_args()
    for n in args.sizes:
        for name, distinct in (("1", 1), ("1000", min(1000, n)), ("N", n)):
            values = measures(n, distinct, 1)
            nx_graph = networkx.Graph()
            nx_graph.add_nodes_from((i, {"viewMetric": v}) for i, v in enumerate(values))
            ig_graph = igraph.Graph(n)
            ig_graph.vs["viewMetric"] = values
            repeats = 3 if n <= 100000 else 1
            for peer, colour, graph in (("networkx", colour_networkx, nx_graph),
                                        ("igraph", colour_igraph, ig_graph)):
                seconds = best_time(colour, graph, repeats)
                print(json.dumps({"peer": peer, "N": n, "distinct": name,
                                  "ns_per_element": seconds * 1e9 / n}), flush=True)


if __name__ == "__main__":
    main()
