#!/usr/bin/python3
"""Writes the example graphs from the data sets that NetworkX ships.

karate.graphml: Zachary's karate club (34 members, 78 friendships; each member's club after the
split, and how many contexts each friendship was seen in as "weight").
lesmiserables.graphml: the co-occurrence of the characters of Les Miserables (77 characters, 254
pairs; "weight" counts the chapters in which both appear).
"""
import pathlib

import networkx as nx

HERE = pathlib.Path(__file__).resolve().parent

nx.write_graphml(nx.karate_club_graph(), HERE / "karate.graphml")
nx.write_graphml(nx.les_miserables_graph(), HERE / "lesmiserables.graphml")
