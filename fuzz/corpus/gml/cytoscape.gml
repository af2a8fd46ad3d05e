Creator "Cytoscape"
Version	1.0
graph	[
	node	[
		root_index	-1
		id	-1
		graphics	[
			x	-161.0
			y	-19.0
			w	35.0
			h	35.0
			fill	"#ff9999"
			type	"ellipse"
			outline	"#666666"
			outline_width	1.5
		]
		label	"YKR026C"
	]
	node	[
		root_index	-2
		id	-2
		graphics	[
			x	-40.5
			y	80.25
			w	35.0
			h	35.0
			fill	"#99ccff"
			type	"ellipse"
			outline	"#666666"
			outline_width	1.5
		]
		label	"YGL122C"
	]
	node	[
		root_index	-3
		id	-3
		graphics	[
			x	60.0
			y	-35.0
			w	35.0
			h	35.0
			fill	"#ff9999"
			type	"ellipse"
			outline	"#666666"
			outline_width	1.5
		]
		label	"YJR022W"
	]
	node	[
		root_index	-4
		id	-4
		graphics	[
			x	12.0
			y	5.5
			w	35.0
			h	35.0
			fill	"#ccffcc"
			type	"ellipse"
			outline	"#666666"
			outline_width	1.5
		]
		label	"YNL050C &amp; co"
	]
	edge	[
		root_index	-5
		target	-2
		source	-1
		label	"pp"
		graphics	[
			width	1.5
			fill	"#0000ff"
			type	"line"
			Line	[
			]
			source_arrow	0
			target_arrow	3
		]
	]
	edge	[
		root_index	-6
		target	-3
		source	-2
		label	"pd"
		graphics	[
			width	1.5
			fill	"#0000ff"
			type	"line"
			Line	[
			]
			source_arrow	0
			target_arrow	3
		]
	]
	edge	[
		root_index	-7
		target	-1
		source	-3
		label	"pp"
		graphics	[
			width	1.5
			fill	"#0000ff"
			type	"line"
			Line	[
			]
			source_arrow	0
			target_arrow	3
		]
	]
	edge	[
		root_index	-8
		target	-2
		source	-4
		label	"pp"
		graphics	[
			width	1.5
			fill	"#0000ff"
			type	"line"
			Line	[
			]
			source_arrow	0
			target_arrow	3
		]
	]
]
