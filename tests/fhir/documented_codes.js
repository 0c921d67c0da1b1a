// The codes and units that the formats' table of home monitoring gives, and the example
// profile made from it: every UCUM unit valid by @lhncbc/ucum-lhc, every LOINC code with
// its check digit, and each code of the example as the table gives it.
// Usage: node documented_codes.js FORMATS_MD TRACKS_JSON
"use strict";
const fs = require("fs");
const path = require("path");

let ucum;
try {
  ucum = require(path.join(__dirname, "node_modules", "@lhncbc", "ucum-lhc")).UcumLhcUtils.getInstance();
} catch (error) {
  console.error("the validators are not installed: npm ci --prefix tests/fhir (" + error.message + ")");
  process.exit(1);
}

const [formatsPath, tracksPath] = process.argv.slice(2);
const failures = [];

// LOINC's mod 10 check digit: from the right, every other digit doubled, beginning with
// the last, the digits of all of them summed.
function loincCheckDigitHolds(code) {
  const match = /^(\d{1,7})-(\d)$/.exec(code);
  if (!match) return false;
  let sum = 0;
  [...match[1]].reverse().forEach((digit, index) => {
    let value = Number(digit) * (index % 2 === 0 ? 2 : 1);
    sum += Math.floor(value / 10) + (value % 10);
  });
  return (10 - (sum % 10)) % 10 === Number(match[2]);
}

function checkUnit(unit, where) {
  const result = ucum.validateUnitString(unit, true);
  if (result.status === "valid") return;
  const reason = (result.msg || []).join("; ");
  failures.push(`${where}: "${unit}" is not a UCUM unit` + (reason ? ` (${reason})` : ""));
}

// The table: its rows after the header that begins "| what is tracked |".
const lines = fs.readFileSync(formatsPath, "utf8").split("\n");
const start = lines.findIndex((line) => line.startsWith("| what is tracked |"));
if (start < 0) failures.push(`${formatsPath}: no table of codes and units`);
const table = new Map();  // code -> display
for (let at = start + 2; start >= 0 && at < lines.length && lines[at].startsWith("|"); ++at) {
  const cells = lines[at].split("|").map((cell) => cell.trim());
  const [, , code, display, units] = cells;
  if (!loincCheckDigitHolds(code)) failures.push(`${formatsPath}:${at + 1}: ${code} fails LOINC's check digit`);
  table.set(code, display);
  const found = units.match(/`[^`]+`/g) || [];
  if (found.length === 0) failures.push(`${formatsPath}:${at + 1}: no unit`);
  for (const unit of found) checkUnit(unit.slice(1, -1), `${formatsPath}:${at + 1}`);
}
if (table.size < 10) failures.push(`${formatsPath}: the table has ${table.size} rows`);

const profile = JSON.parse(fs.readFileSync(tracksPath, "utf8"));
for (const [key, track] of Object.entries(profile.tracks)) {
  if (track.unit) checkUnit(track.unit, `${tracksPath}: ${key}`);
  if (!track.code || !track.code.code) continue;
  if (track.code.system !== "http://loinc.org") continue;
  if (!table.has(track.code.code)) {
    failures.push(`${tracksPath}: ${key}: ${track.code.code} is not in the table`);
  } else if (table.get(track.code.code) !== track.code.display) {
    failures.push(`${tracksPath}: ${key}: "${track.code.display}", the table says "${table.get(track.code.code)}"`);
  }
}

for (const failure of failures) console.error(failure);
console.log(failures.length === 0 ? `${table.size} codes and their units hold` : `${failures.length} failed`);
process.exit(failures.length === 0 ? 0 : 1);
