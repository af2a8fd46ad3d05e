// Holds the page's data to its description (pageData.json): every described field present and no
// other, each of its type, per-node and per-edge arrays as long as the graph has nodes and edges,
// indices within what they index. Also the tests' judge of what the command writes. A large page's
// numeric arrays come packed ({ type, base64 }: their values' little-endian bytes), which
// unpackData turns into typed arrays before they are checked.

const PACKED_TYPES = {
  int8: Int8Array,
  int16: Int16Array,
  int32: Int32Array,
  uint32: Uint32Array,
  float32: Float32Array,
  float64: Float64Array,
};

// Typed arrays read their bytes in the machine's order, the packed ones are little-endian.
const LITTLE_ENDIAN = new Uint8Array(new Uint16Array([1]).buffer)[0] === 1;

function bytesOf(base64) {
  if (Uint8Array.fromBase64) return Uint8Array.fromBase64(base64);
  const text = atob(base64);
  const bytes = new Uint8Array(text.length);
  for (let index = 0; index < text.length; index++) bytes[index] = text.charCodeAt(index);
  return bytes;
}

function typedArrayOf(Type, bytes) {
  const count = bytes.length / Type.BYTES_PER_ELEMENT;
  if (LITTLE_ENDIAN) return new Type(bytes.buffer, bytes.byteOffset, count);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
  const getter = `get${Type.name.replace("Array", "")}`;
  return Type.from({ length: count }, (_, index) => view[getter](index * Type.BYTES_PER_ELEMENT, true));
}

// Where a packed value is not one the field takes; null when it is.
function packedFault(value, allowed) {
  const keys = Object.keys(value).sort().join(",");
  if (keys !== "base64,type") return `is packed without exactly "type" and "base64" (it holds ${keys || "nothing"})`;
  if (!allowed.includes(value.type))
    return `is packed as ${shown(value.type)}, not one of ${allowed.map((type) => JSON.stringify(type)).join(", ")}`;
  if (typeof value.base64 !== "string") return "is packed with base64 that is not a string";
  return null;
}

// Turns the packed arrays of `data` into typed arrays, in place; null, or one sentence naming
// the first that cannot be.
export function unpackData(data, description) {
  if (data === null || typeof data !== "object" || Array.isArray(data)) return null;
  for (const [name, type] of Object.entries(description.fields)) {
    const value = data[name];
    if (!type.packed || value === null || typeof value !== "object" || Array.isArray(value)) continue;
    const fault = packedFault(value, type.packed);
    if (fault) return `the page's data: "${name}" ${fault}`;
    let bytes;
    try {
      bytes = bytesOf(value.base64);
    } catch {
      return `the page's data: "${name}" is packed with text that is not base64`;
    }
    const Type = PACKED_TYPES[value.type];
    if (bytes.length % Type.BYTES_PER_ELEMENT !== 0)
      return `the page's data: "${name}" is packed in ${bytes.length} bytes, not a whole number of ${value.type} values`;
    data[name] = typedArrayOf(Type, bytes);
  }
  return null;
}

const SCALARS = {
  string: (value) => typeof value === "string",
  boolean: (value) => typeof value === "boolean",
  number: (value) => typeof value === "number" && Number.isFinite(value),
  integer: (value) => Number.isInteger(value),
  colour: (value) => typeof value === "string" && /^#[0-9a-f]{6}(?:[0-9a-f]{2})?$/.test(value),
};

const WANTED = {
  string: "a string",
  boolean: "true or false",
  number: "a finite number",
  integer: "an integer",
  colour: "a colour as #rrggbb or #rrggbbaa",
};

// How many entries the field holds; Infinity when it is no array, which its own check reports.
function sizeOf(context, field) {
  const target = context.data[field];
  return isArray(target) ? target.length : Infinity;
}

// A JSON array, or a packed one unpacked.
function isArray(value) {
  return Array.isArray(value) || (ArrayBuffer.isView(value) && !(value instanceof DataView));
}

// A test of one value of a scalar or index type; null for arrays and objects.
function predicate(type, context) {
  if (type.type === "index") {
    const size = sizeOf(context, type.into);
    const lowest = type.orNone ? -1 : 0;
    return (value) => Number.isInteger(value) && value >= lowest && value < size;
  }
  const accepts = SCALARS[type.type];
  if (!accepts) return null;
  return type.values ? (value) => accepts(value) && type.values.includes(value) : accepts;
}

function wanted(type, context) {
  let text;
  if (type.type === "index")
    text = `an index into ${type.into} (${sizeOf(context, type.into)} entries)${type.orNone ? " or -1" : ""}`;
  else if (type.values) text = `one of ${type.values.map((value) => JSON.stringify(value)).join(", ")}`;
  else text = WANTED[type.type];
  return type.nullable ? `${text} or null` : text;
}

function shown(value) {
  if (Array.isArray(value)) return "an array";
  if (value !== null && typeof value === "object") return "an object";
  const text = JSON.stringify(value);
  return text.length > 40 ? `${text.slice(0, 37)}...` : text;
}

// Where `value` breaks `type` and how, as { path, complaint } (or lacks/extra for a field); null
// when it keeps to it.
function fault(value, type, context) {
  if (value === null) return type.nullable ? null : { path: "", complaint: `is null, not ${wanted(type, context)}` };
  if (type.type === "array") return arrayFault(value, type, context);
  if (type.type === "object") return objectFault(value, type.fields, context);
  const accepts = predicate(type, context);
  if (!accepts) throw new Error(`the description of the page's data has no type "${type.type}"`);
  return accepts(value) ? null : { path: "", complaint: `is ${shown(value)}, not ${wanted(type, context)}` };
}

function arrayFault(value, type, context) {
  if (!(type.packed ? isArray(value) : Array.isArray(value))) return { path: "", complaint: `is ${shown(value)}, not an array` };
  // A packed float array holds NaN where a JSON one holds null.
  const floats = value instanceof Float32Array || value instanceof Float64Array;
  if (type.per) {
    const stride = type.stride || 1;
    const expected = context.counts[type.per] * stride;
    if (value.length !== expected)
      return { path: "", complaint: `holds ${value.length} entries, not ${expected} (${stride} per ${type.per})` };
  }
  const items = type.items;
  if (!Array.isArray(value) && items.type === "index" && !floats) return typedIndexFault(value, items, context);
  // Scalars are tested without building anything, so that a large graph's arrays check quickly.
  const accepts = predicate(items, context);
  for (let index = 0; index < value.length; index++) {
    const item = floats && Number.isNaN(value[index]) ? null : value[index];
    if (accepts && (item === null ? items.nullable : accepts(item))) continue;
    const problem = fault(item, items, context);
    if (problem) return { ...problem, path: `[${index}]${problem.path}` };
  }
  return null;
}

// A typed array of whole numbers holds indices when its least and greatest do: one tight pass,
// where testing the ten million ends of five million edges one by one took a fifth of a second.
function typedIndexFault(value, items, context) {
  const size = sizeOf(context, items.into);
  const lowest = items.orNone ? -1 : 0;
  let least = Infinity;
  let greatest = -Infinity;
  for (let index = 0; index < value.length; index++) {
    const item = value[index];
    if (item < least) least = item;
    if (item > greatest) greatest = item;
  }
  if (least >= lowest && greatest < size) return null;
  const index = value.findIndex((item) => item < lowest || item >= size);
  return { path: `[${index}]`, complaint: `is ${shown(value[index])}, not ${wanted(items, context)}` };
}

function objectFault(value, fields, context) {
  if (value === null || typeof value !== "object" || Array.isArray(value))
    return { path: "", complaint: `is ${shown(value)}, not an object` };
  for (const name of Object.keys(fields)) if (!Object.hasOwn(value, name)) return { path: `.${name}`, lacks: true };
  for (const name of Object.keys(value)) if (!Object.hasOwn(fields, name)) return { path: `.${name}`, extra: true };
  for (const [name, type] of Object.entries(fields)) {
    const problem = fault(value[name], type, context);
    if (problem) return { ...problem, path: `.${name}${problem.path}` };
  }
  return null;
}

function message({ path, lacks, extra, complaint }) {
  const where = path.replace(/^\./, "");
  if (lacks) return `the page's data lacks the field "${where}"`;
  if (extra) return `the page's data holds the field "${where}", which its description does not name`;
  return `the page's data: "${where}" ${complaint}`;
}

// Null when `data` keeps to `description`, else one sentence naming the first fault.
export function dataFault(data, description) {
  if (data === null || typeof data !== "object" || Array.isArray(data)) return "the page's data is not an object";
  const context = { data, counts: {} };
  for (const [kind, { field, stride }] of Object.entries(description.counts)) {
    const entries = data[field];
    context.counts[kind] = isArray(entries) ? Math.floor(entries.length / stride) : 0;
  }
  const problem = objectFault(data, description.fields, context);
  return problem ? message(problem) : null;
}

// The data as the script sees it: reading a field that the description does not name is an
// error, so that the script relies on nothing the command does not write. Objects in the data
// are guarded alike; arrays of numbers and strings are handed out as they are.
export function describedOnly(data, description) {
  return guarded(data, { type: "object", fields: description.fields }, "");
}

function guarded(value, type, path) {
  if (value === null) return value;
  if (type.type === "array" && type.items.type === "object")
    return value.map((item) => guarded(item, type.items, `${path}[]`));
  if (type.type !== "object") return value;
  const fields = type.fields;
  for (const [name, field] of Object.entries(fields)) value[name] = guarded(value[name], field, `${path}.${name}`);
  return new Proxy(value, {
    get(target, name, receiver) {
      if (typeof name === "string" && !Object.hasOwn(fields, name) && !(name in Object.prototype))
        throw new Error(`the script reads "${`${path}.${name}`.slice(1)}", which the page's data does not describe`);
      return Reflect.get(target, name, receiver);
    },
  });
}
