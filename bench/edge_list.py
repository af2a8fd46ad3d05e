#!/usr/bin/python3
"""Writes the edges of a GraphML file that make_large_graph.py wrote as "source target" lines of
node numbers, which python-igraph reads in a fraction of the time its GraphML reader takes.

usage: edge_list.py INPUT.graphml OUTPUT.edges
"""
import re
import sys

edge = re.compile(r'<edge source="n(\d+)" target="n(\d+)"')
with open(sys.argv[1], encoding="utf-8") as lines, open(sys.argv[2], "w", encoding="utf-8") as out:
    for line in lines:
        match = edge.search(line)
        if match:
            out.write(f"{match.group(1)} {match.group(2)}\n")
