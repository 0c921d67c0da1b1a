// The verdict of @lhncbc/ucum-lhc on every code of tests/core/ucum_codes.txt against its
// column there; the core tests hold our check to the column beside it.
//
//   node tests/fhir/ucum_cross_check.js tests/core/ucum_codes.txt
'use strict';
const fs = require('fs');
const path = require('path');

const modules = path.join(__dirname, 'node_modules');
if (!fs.existsSync(path.join(modules, '@lhncbc', 'ucum-lhc'))) {
  console.error(`${modules}: @lhncbc/ucum-lhc is not installed (tools/install-deps.sh installs it: ` +
                'npm ci --prefix tests/fhir --no-audit --no-fund)');
  process.exit(1);
}
const ucum = require(path.join(modules, '@lhncbc', 'ucum-lhc')).UcumLhcUtils.getInstance();

const listPath = process.argv[2];
const lines = fs.readFileSync(listPath, 'utf8').split('\n');
let checked = 0;
const wrong = [];
// ucum-lhc says on standard output why it refused some codes; only its verdicts count here.
const log = console.log;
console.log = () => {};
lines.forEach((line, index) => {
  if (line === '' || line.startsWith('#')) return;
  const [, expected, code] = line.split('\t');
  const status = ucum.validateUnitString(code).status;
  const verdict = status === 'valid' ? 'valid' : 'invalid';  // "invalid", or "error" for some
  ++checked;
  if (verdict !== expected) {
    wrong.push(`${listPath}:${index + 1}: "${code}": ucum-lhc says ${verdict}, the list ${expected}`);
  }
});
console.log = log;

if (checked === 0) {
  console.error(`${listPath}: no codes`);
  process.exit(1);
}
for (const message of wrong) console.error(message);
process.exit(wrong.length === 0 ? 0 : 1);
