// The page's data as the command writes it, held to its description (host/html/page/pageData.json)
// both ways: pages of several kinds of run keep to it, every field of it shows up in them, the
// page's check refuses data that lacks a field, holds another or has one of the wrong type, and
// the script reads no field the description does not name.
//
//   node page_data_test.mjs GRIVANE EXAMPLES_DIRECTORY PAINTERS_PLUGIN_DIRECTORY
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdtemp, readFile, readdir, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { dataFault, describedOnly, unpackData } from "../../host/html/page/checkData.js";

const [grivane, examples, painters] = process.argv.slice(2);
if (!grivane || !examples || !painters) {
  console.error("usage: node page_data_test.mjs GRIVANE EXAMPLES_DIRECTORY PAINTERS_PLUGIN_DIRECTORY");
  process.exit(2);
}
const pageDirectory = fileURLToPath(new URL("../../host/html/page/", import.meta.url));
const description = JSON.parse(await readFile(join(pageDirectory, "pageData.json"), "utf8"));

let work;
const PACKED_EDGES = [[0, 1], [1, 2], [50000, 0], [5, 5]];
// Each kind of run's data, by what it shows, its packed arrays unpacked; and as written.
const pages = {};
const written = {};

async function pageData(name, args) {
  const output = join(work, `${name}.html`);
  await promisify(execFile)(grivane, [...args, "-o", output], { maxBuffer: 1 << 26 });
  const text = await readFile(output, "utf8");
  const match = /<script type="application\/json" id="grivane-data">(.*?)<\/script>/s.exec(text);
  assert.ok(match, `${name}: the page holds its data`);
  written[name] = JSON.parse(match[1]);
  const data = JSON.parse(match[1]);
  assert.equal(unpackData(data, description), null, `${name}: its packed arrays unpack`);
  return data;
}

async function graphml(name, nodes, edges, weights = new Map()) {
  const lines = [
    '<?xml version="1.0" encoding="UTF-8"?>',
    '<graphml xmlns="http://graphml.graphdrawing.org/xmlns">',
    '<key id="w" for="node" attr.name="weight" attr.type="double"/>',
    '<graph edgedefault="undirected">',
  ];
  for (let index = 0; index < nodes; index++) {
    const weight = weights.get(index);
    lines.push(weight === undefined ? `<node id="n${index}"/>` : `<node id="n${index}"><data key="w">${weight}</data></node>`);
  }
  for (const [source, target] of edges) lines.push(`<edge source="n${source}" target="n${target}"/>`);
  lines.push("</graph>", "</graphml>");
  const path = join(work, `${name}.graphml`);
  await writeFile(path, lines.join("\n"));
  return path;
}

before(async () => {
  work = await mkdtemp(join(tmpdir(), "grivane-page-data-"));
  const karate = join(examples, "karate.graphml");
  const les = join(examples, "lesmiserables.graphml");
  // Weights on half the nodes; the rest are missing.
  const weights = new Map([0, 1, 2, 3, 4, 5].map((index) => [index, index * 0.5]));
  const partly = await graphml("partly", 12, [[0, 1], [1, 2], [2, 3], [3, 4]], weights);
  // Too large for Graphviz's layout in the command, laid out there by igraph; two parallel edges.
  const large = await graphml("large", 2001, [[0, 1], [0, 1], [1, 2]]);
  // Large enough for packed arrays: degrees packed as float32, weights, which are no floats, as
  // float64 with NaN where a node has none.
  const packedWeights = new Map([0, 1, 2, 50000].map((index) => [index, index + 0.1]));
  const packed = await graphml("packed", 50001, PACKED_EDGES, packedWeights);
  // No nodes: no positions, and nothing for the page to lay out.
  const empty = await graphml("empty", 0, []);
  const directed = join(work, "directed.dot");
  await writeFile(directed, "digraph { a -> b -> c; c -> a }\n");
  // Labels on two nodes of three.
  const labelled = join(work, "labelled.dot");
  await writeFile(labelled, 'graph { a [label="Alpha", kind=x]; b [label="Beta"]; c; a -- b -- c }\n');
  const runs = {
    edgesColoured: ["apply", "Tintspread", les, "--measure", "degree", "--param", "edges=true"],
    colourMap: ["apply", "Palette", karate, "--measure", "pagerank", "--param", "palette=viridis", "--param", "dark=true"],
    labelled: ["apply", "Tintspread", labelled, "--measure", "degree"],
    // Sized by the weights, which half the nodes lack.
    colourMapWithMissing: ["apply", "Palette", partly, "--param", "metric=weight", "--param", "palette=viridis", "--size", "weight"],
    noMeasure: ["--plugins", painters, "apply", "NodeFlood", karate],
    edgesPainted: ["--plugins", painters, "apply", "EdgePainter", directed],
    laidOutByIgraph: ["apply", "Palette", large, "--measure", "degree"],
    noNodes: ["apply", "Palette", empty, "--measure", "degree"],
    packed: ["apply", "Palette", packed, "--measure", "degree", "--size", "weight"],
  };
  await Promise.all(Object.entries(runs).map(async ([name, args]) => (pages[name] = await pageData(name, args))));
});

after(async () => {
  await rm(work, { recursive: true, force: true });
});

test("every page keeps to the description: no field missing, none extra, each of its type", () => {
  for (const [name, data] of Object.entries(pages)) assert.equal(dataFault(data, description), null, name);
});

test("the pages show every field, nullable ones both null and not, booleans both ways", () => {
  for (const [field, type] of Object.entries(description.fields)) {
    const seen = new Set(Object.values(pages).map((data) => (data[field] === null ? "null" : typeof data[field])));
    if (type.nullable) assert.ok(seen.has("null") && seen.size === 2, `${field}: seen ${[...seen]}`);
    if (type.type === "boolean") {
      const values = new Set(Object.values(pages).map((data) => data[field]));
      assert.equal(values.size, 2, `${field}: seen ${[...values]}`);
    }
  }
  assert.ok(pages.colourMapWithMissing.gradient.missing.length > 0, "a bar with missing rows below it");
});

// Every described field by its path in `data`, with its type; items of arrays of objects by
// their first.
function* describedPaths(fields, data, path = []) {
  for (const [name, type] of Object.entries(fields)) {
    const here = [...path, name];
    const value = data[name];
    yield { path: here, type };
    if (type.type === "object" && value !== null) yield* describedPaths(type.fields, value, here);
    if (type.type === "array" && type.items.type === "object" && value.length > 0)
      yield* describedPaths(type.items.fields, value[0], [...here, 0]);
  }
}

const shownPath = (path) => path.map((part) => (typeof part === "number" ? `[${part}]` : `.${part}`)).join("").slice(1);

// A copy of `data` with the object holding `path`'s last part changed by `change(holder, key)`.
function changed(data, path, change) {
  const copy = structuredClone(data);
  let holder = copy;
  for (const part of path.slice(0, -1)) holder = holder[part];
  change(holder, path[path.length - 1]);
  return copy;
}

// A value that `type` does not take.
function wrongFor(type) {
  if (type.values) return "neither";
  return { string: 42, boolean: 0, number: "1", integer: 0.5, colour: "#12345", index: 1e9, array: "x", object: [] }[
    type.type
  ];
}

test("the page's check refuses data that lacks a field, holds another or has a wrong type", () => {
  const data = pages.colourMapWithMissing;
  for (const { path, type } of describedPaths(description.fields, data)) {
    const where = shownPath(path);
    const without = changed(data, path, (holder, key) => delete holder[key]);
    assert.equal(dataFault(without, description), `the page's data lacks the field "${where}"`);
    const wrong = dataFault(changed(data, path, (holder, key) => (holder[key] = wrongFor(type))), description);
    assert.match(wrong ?? "", new RegExp(`^the page's data: "${where.replace(/[[\]]/g, "\\$&")}" is `), where);
    const nulled = dataFault(changed(data, path, (holder, key) => (holder[key] = null)), description);
    assert.equal(nulled === null, !!type.nullable, `${where} set to null: ${nulled}`);
    const value = path.reduce((holder, part) => holder[part], data);
    if (type.type === "array" && value !== null && value.length > 0) {
      const item = dataFault(changed(data, [...path, 0], (holder, key) => (holder[key] = wrongFor(type.items))), description);
      assert.match(item ?? "", new RegExp(`^the page's data: "${where.replace(/[[\]]/g, "\\$&")}\\[0\\]`), `${where}[0]`);
    }
  }
  for (const path of [["extra"], ["gradient", "extra"], ["legend", 0, "extra"]]) {
    const extra = changed(data, path, (holder, key) => (holder[key] = 1));
    assert.equal(
      dataFault(extra, description),
      `the page's data holds the field "${shownPath(path)}", which its description does not name`,
    );
  }
});

test("per-node and per-edge arrays are as long as the graph, indices within what they index", () => {
  const data = pages.edgesColoured;
  const nodes = data.ids.length;
  const edges = data.edges.length / 2;
  // The fields that give the counts are as long as they are.
  const counting = new Set(Object.values(description.counts).map(({ field }) => field));
  for (const [field, type] of Object.entries(description.fields)) {
    if (!type.per || counting.has(field) || data[field] === null) continue;
    const expected = (type.per === "node" ? nodes : edges) * (type.stride || 1);
    assert.equal(data[field].length, expected, field);
    const shorter = changed(data, [field], (holder, key) => holder[key].pop());
    assert.match(dataFault(shorter, description) ?? "", new RegExp(`"${field}" holds ${expected - 1} entries, not ${expected}`));
  }
  const outside = changed(data, ["group", 0], (holder, key) => (holder[key] = data.legend.length));
  assert.match(dataFault(outside, description) ?? "", /"group\[0\]" is \d+, not an index into legend \(\d+ entries\) or -1/);
  const unknownNode = changed(data, ["edges", 1], (holder, key) => (holder[key] = -1));
  assert.match(dataFault(unknownNode, description) ?? "", /"edges\[1\]" is -1, not an index into ids/);
});

test("the script reads no field the description does not name", async () => {
  // Statically: every field read off the data by name, or taken from it by destructuring.
  const fields = new Set(Object.keys(description.fields));
  const owner = String.raw`(?<![\w$./])(?:this\.view\.|this\.|view\.)?data`;
  const reads = [];
  for (const file of (await readdir(pageDirectory)).filter((name) => name.endsWith(".js"))) {
    const source = await readFile(join(pageDirectory, file), "utf8");
    for (const match of source.matchAll(new RegExp(`${owner}\\.(\\w+)`, "g"))) reads.push([file, match[1]]);
    for (const match of source.matchAll(new RegExp(`\\{([^{}]*)\\}\\s*=\\s*${owner}\\b`, "g")))
      for (const part of match[1].split(",")) reads.push([file, part.split(":")[0].trim()]);
  }
  assert.ok(reads.length > 20, `found the script's reads: ${reads.length}`);
  for (const [file, field] of reads) assert.ok(fields.has(field), `${file} reads "${field}"`);

  // At run time: the data the script gets refuses any other read, at every depth.
  const data = describedOnly(structuredClone(pages.colourMapWithMissing), description);
  assert.equal(data.gradient.ticks[0].position, 0);
  assert.equal({ ...data.legend[0] }.kind, "node");
  assert.throws(() => data.legends, /the script reads "legends", which the page's data does not describe/);
  assert.throws(() => data.gradient.tick, /reads "gradient.tick"/);
  assert.throws(() => data.legend[0].colour, /reads "legend\[\].colour"/);
});

test("a large page's numeric arrays come packed and read as the values the graph has; a small page's stay JSON arrays", () => {
  const fields = Object.entries(description.fields).filter(([, type]) => type.packed);
  for (const [field] of fields) {
    const small = written.edgesColoured[field];
    assert.ok(small === null || Array.isArray(small), `edgesColoured: ${field}`);
    const large = written.packed[field];
    assert.ok(large === null || (typeof large.type === "string" && typeof large.base64 === "string"), `packed: ${field}`);
  }
  const data = pages.packed;
  assert.deepEqual([...data.edges], PACKED_EDGES.flat());
  // A loop counts twice.
  const degrees = [2, 2, 1, 0, 0, 2];
  assert.deepEqual([...data.value.slice(0, 6)], degrees);
  assert.equal(data.value[50000], 1);
  assert.equal(written.packed.value.type, "float32");
  // The weights that float32 would round keep every digit.
  assert.equal(written.packed.size.type, "float64");
  assert.deepEqual([...data.size.slice(0, 4)], [0.1, 1.1, 2.1, NaN]);
  assert.equal(data.size[50000], 50000.1);
  assert.equal(data.positions.length, 2 * 50001);
  assert.ok(data.positions.every(Number.isFinite), "every position finite");
  // The colours and groups follow the degree: nodes of one degree share them.
  assert.equal(data.color[0], data.color[1]);
  assert.equal(data.group[2], data.group[50000]);
  assert.notEqual(data.group[0], data.group[2]);
});

test("packed arrays read back as the values encoded, and one that is not as described is refused", () => {
  const packedAs = (type, values) => {
    const Type = { int8: Int8Array, int16: Int16Array, int32: Int32Array, uint32: Uint32Array, float32: Float32Array, float64: Float64Array }[type];
    const bytes = Buffer.from(new Type(values).buffer);
    return { type, base64: bytes.toString("base64") };
  };
  const data = structuredClone(pages.colourMapWithMissing);
  const nodes = data.ids.length;
  const cases = [
    { field: "group", type: "int8", values: Array.from({ length: nodes }, (_, index) => (index % 2 ? -1 : 0)) },
    { field: "color", type: "int16", values: Array.from({ length: nodes }, () => 1) },
    { field: "value", type: "float32", values: Array.from({ length: nodes }, (_, index) => (index === 3 ? NaN : index / 4)) },
    { field: "size", type: "float64", values: Array.from({ length: nodes }, (_, index) => index / 3) },
    { field: "edges", type: "uint32", values: [...data.edges] },
  ];
  for (const { field, type, values } of cases) {
    const copy = structuredClone(data);
    copy[field] = packedAs(type, values);
    assert.equal(unpackData(copy, description), null, field);
    assert.deepEqual([...copy[field]], values, field);
    assert.equal(dataFault(copy, description), null, field);
  }
  const refused = [
    [{ type: "int64", base64: "" }, /"group" is packed as "int64", not one of "int8", "int16", "int32"$/],
    [{ type: "int16" }, /"group" is packed without exactly "type" and "base64" \(it holds type\)$/],
    [{ type: "int16", base64: "AAAA", more: 1 }, /"group" is packed without exactly/],
    [{ type: "int16", base64: "A@==" }, /"group" is packed with text that is not base64$/],
    [{ type: "int16", base64: "AAAA" }, /"group" is packed in 3 bytes, not a whole number of int16 values$/],
    // As long as the graph, but not within what it indexes.
    [packedAs("int16", Array.from({ length: nodes }, () => 999)), /"group\[0\]" is 999, not an index into legend/],
    [packedAs("int8", [1, 2]), /"group" holds 2 entries, not \d+ \(1 per node\)/],
  ];
  for (const [value, expected] of refused) {
    const copy = structuredClone(data);
    copy.group = value;
    assert.match(unpackData(copy, description) ?? dataFault(copy, description) ?? "accepted", expected, JSON.stringify(value));
  }
  // Positions are no index: a NaN there, where no null is allowed, is refused too.
  const copy = structuredClone(data);
  copy.positions = packedAs("float32", Array.from({ length: 2 * nodes }, (_, index) => (index === 5 ? NaN : index)));
  assert.match(unpackData(copy, description) ?? dataFault(copy, description) ?? "accepted", /"positions\[5\]" is null, not a finite number/);
});
