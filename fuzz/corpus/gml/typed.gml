graph [
  directed 1
  node [ id 1 label "a &amp; b" x 1.5 far -INF graphics [ fill "#ff0000" Line [ point [ x 1 ] ] ] ]
  node [ id "two" note "x" note "y" ]
  edge [ target 1 source "two" id 7 weight 2 ]
]
