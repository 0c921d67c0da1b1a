#!/usr/bin/env python3
"""Writes decode/ucum_atoms.h, the atoms and prefixes of UCUM that decode/ucum.cpp checks
unit codes against, from the definitions that @lhncbc/ucum-lhc ships.

    npm ci --prefix tests/fhir --no-audit --no-fund
    tools/ucum_atoms.py [DEFINITIONS.json [OUTPUT.h]]

DEFINITIONS.json defaults to tests/fhir/node_modules/@lhncbc/ucum-lhc/data/ucumDefs.min.json
and OUTPUT.h to decode/ucum_atoms.h, both beside this script's folder. The output is the
same on every run from the same definitions.

The definitions hold UCUM's own units (source "UCUM": the base units and every metric
and non-metric unit of every class) and, beside them, combinations that LOINC uses
("kg/m2"); only UCUM's own are atoms. A base unit takes a prefix ("km", "ms") though the
definitions mark base units as not metric, so a base unit counts as metric here.
"""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
DEFINITIONS = ROOT / "tests/fhir/node_modules/@lhncbc/ucum-lhc/data/ucumDefs.min.json"
OUTPUT = ROOT / "decode/ucum_atoms.h"


def unpack(table):
    """The definitions pack each table as a list of member names and rows of values."""
    names = [member if isinstance(member, str) else member[0] for member in table["config"]]
    return [dict(zip(names, row)) for row in table["data"]]


def cpp_text(text):
    if any(ord(c) < 0x20 or ord(c) > 0x7E for c in text):
        sys.exit(f"ucum_atoms.py: {text!r} is not printable ASCII")
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def package_version(definitions):
    package = definitions.parent.parent / "package.json"
    try:
        return json.loads(package.read_text(encoding="utf-8"))["version"]
    except (OSError, KeyError, ValueError):
        return "(version unknown)"


def main():
    definitions = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else DEFINITIONS
    output = pathlib.Path(sys.argv[2]) if len(sys.argv) > 2 else OUTPUT
    try:
        loaded = json.loads(definitions.read_text(encoding="utf-8"))
    except OSError as error:
        sys.exit(f"ucum_atoms.py: {definitions}: {error.strerror} (npm ci --prefix tests/fhir installs it)")

    units = [unit for unit in unpack(loaded["units"]) if unit["source_"] == "UCUM"]
    atoms = sorted({unit["csCode_"]: bool(unit["isMetric_"] or unit["isBase_"]) for unit in units}.items(),
                   key=lambda atom: atom[0].encode())
    prefixes = sorted({prefix["code_"] for prefix in unpack(loaded["prefixes"])}, key=str.encode)
    if len(atoms) != len(units):
        sys.exit("ucum_atoms.py: an atom is defined twice")

    lines = [
        "// The atoms of UCUM (its base units, and the metric and non-metric units of every",
        "// class) with whether each is metric, and its prefixes; each list in the byte order",
        "// of its codes.",
        "//",
        f"// Made by tools/ucum_atoms.py from the definitions of @lhncbc/ucum-lhc {package_version(definitions)}",
        "// (tests/fhir); do not edit. To make it again:",
        "//   npm ci --prefix tests/fhir --no-audit --no-fund && tools/ucum_atoms.py",
        "#pragma once",
        "",
        "#include <array>",
        "#include <string_view>",
        "",
        "struct UcumAtom {",
        "    std::string_view code;",
        "    bool metric;  // takes a prefix",
        "};",
        "",
        f"inline constexpr std::array<UcumAtom, {len(atoms)}> kUcumAtoms{{{{",
    ]
    lines += [f"    {{{cpp_text(code)}, {'true' if metric else 'false'}}}," for code, metric in atoms]
    lines += ["}};", "", f"inline constexpr std::array<std::string_view, {len(prefixes)}> kUcumPrefixes{{"]
    lines += [f"    {cpp_text(code)}," for code in prefixes]
    lines += ["};", ""]
    output.write_text("\n".join(lines), encoding="utf-8", newline="\n")


if __name__ == "__main__":
    main()
