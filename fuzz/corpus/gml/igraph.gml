Creator "igraph version 0.10.2 Fri Dec 25 18:56:16 2026"
Version 1
graph
[
  directed 0
  node
  [
    id 0
    name "v0"
    x 0
    y 0
  ]
  node
  [
    id 1
    name "v1"
    x 1
    y 0.5
  ]
  node
  [
    id 2
    name "v2"
    x 2
    y 1
  ]
  edge
  [
    source 1
    target 0
    weight 1.5
  ]
  edge
  [
    source 2
    target 0
    weight 1.5
  ]
]
