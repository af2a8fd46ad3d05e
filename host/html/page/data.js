// The graph the command embedded in the page, read and held to its description (pageData.json):
// a page whose data the script does not know is refused with the first fault named.
import description from "./pageData.json";
import { dataFault, describedOnly } from "./checkData.js";
import { $ } from "./dom.js";

export function readData() {
  const holder = $("grivane-data");
  if (!holder) throw new Error("the page holds no graph");
  const data = JSON.parse(holder.textContent);
  const fault = dataFault(data, description);
  if (fault) throw new Error(fault);
  return describedOnly(data, description);
}
