graph [
  name "Zachary's Karate Club"
  node [
    id 0
    label "0"
    club "Mr. Hi"
    score 0.0
    rank 0
  ]
  node [
    id 1
    label "1"
    club "Mr. Hi"
    score 0.3333333333333333
    rank 1
  ]
  node [
    id 2
    label "2"
    club "Mr. Hi"
    score 0.6666666666666666
    rank 2
  ]
  node [
    id 3
    label "3"
    club "Mr. Hi"
    score 1.0
    rank 3
  ]
  edge [
    source 0
    target 1
    weight 4
  ]
  edge [
    source 0
    target 2
    weight 5
  ]
  edge [
    source 0
    target 3
    weight 3
  ]
  edge [
    source 0
    target 4
    weight 3
  ]
]
