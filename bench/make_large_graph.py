#!/usr/bin/python3
"""Writes a large GraphML graph for timing the grivane command: N nodes with an integer "score"
(one of 1000 values) and EDGES edges (N by default), edge i linking node i mod N to a random
node. Deterministic.

usage: make_large_graph.py N OUTPUT.graphml [EDGES]
"""
import random
import sys

count = int(sys.argv[1])
edge_count = int(sys.argv[3]) if len(sys.argv) > 3 else count
generator = random.Random(1)
with open(sys.argv[2], "w", encoding="utf-8") as out:
    out.write('<?xml version="1.0" encoding="UTF-8"?>\n'
              '<graphml xmlns="http://graphml.graphdrawing.org/xmlns">\n'
              '  <key id="d0" for="node" attr.name="score" attr.type="double"/>\n'
              '  <graph edgedefault="directed">\n')
    out.writelines(f'    <node id="n{i}"><data key="d0">{generator.randrange(1000)}</data></node>\n'
                   for i in range(count))
    out.writelines(f'    <edge source="n{i % count}" target="n{generator.randrange(count)}"/>\n'
                   for i in range(edge_count))
    out.write('  </graph>\n</graphml>\n')
