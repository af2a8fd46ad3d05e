// The graph the command embedded in the page, read and held to its description (pageData.json):
// a page whose data the script does not know is refused with the first fault named. Parsed once;
// the long numeric arrays then become typed arrays, so that a large graph's numbers are held once,
// compactly, and the parsed arrays can go. A large page's come packed, and are typed arrays as read.
import description from "./pageData.json";
import { dataFault, describedOnly, unpackData } from "./checkData.js";
import { $ } from "./dom.js";

// Typed arrays of indices and coordinates; a field that is null stays null.
const TYPED = {
  positions: Float64Array,
  color: Int32Array,
  group: Int32Array,
  edges: Uint32Array,
  edgeColor: Int32Array,
  edgeGroup: Int32Array,
};

// Numbers where null stands for none: NaN takes its place.
function numbers(values) {
  const packed = new Float64Array(values.length);
  for (let index = 0; index < values.length; index++) packed[index] = values[index] ?? NaN;
  return packed;
}

export function readData() {
  const holder = $("grivane-data");
  if (!holder) throw new Error("the page holds no graph");
  const data = JSON.parse(holder.textContent);
  // The page's text is no longer needed once parsed.
  holder.textContent = "";
  const fault = unpackData(data, description) ?? dataFault(data, description);
  if (fault) throw new Error(fault);
  const typed = (name) => ArrayBuffer.isView(data[name]);
  for (const [name, Type] of Object.entries(TYPED)) if (data[name] !== null && !typed(name)) data[name] = new Type(data[name]);
  if (!typed("value")) data.value = numbers(data.value);
  if (data.size !== null && !typed("size")) data.size = numbers(data.size);
  return describedOnly(data, description);
}
