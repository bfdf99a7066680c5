"""The release metadata agree with VERSION and with each other.

CITATION.cff is read with PyYAML (Debian's python3-yaml) and held to what
the Citation File Format 1.2 requires; LICENSE, CHANGELOG.md and
CITATION.cff must name the same holder, version and release date, and the
package file names in README.md the current version.

Usage: python3 check_release.py [ROOT]
"""
import datetime
import re
import sys
from pathlib import Path

import yaml

root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parents[2])
version = (root / "VERSION").read_text().strip()
cff = yaml.safe_load((root / "CITATION.cff").read_text())
licence = (root / "LICENSE").read_text()
changelog = (root / "CHANGELOG.md").read_text()


def is_iso_date(text):
    try:
        return isinstance(text, str) and datetime.date.fromisoformat(text).isoformat() == text
    except ValueError:
        return False


def authors_named(authors):
    return isinstance(authors, list) and len(authors) > 0 and all(
        isinstance(a, dict) and (a.get("name") or a.get("family-names")) for a in authors)


readme = (root / "README.md").read_text()
mttk_version = (root / "utils" / "mttk_version.m").read_text()
holder = re.search(r"^Copyright \(c\) \d{4}, (.+)$", licence, re.MULTILINE)
release = re.search(r"^## \[" + re.escape(version) + r"\] - (\S+)$", changelog, re.MULTILINE)

checks = [
    ("VERSION is major.minor.patch", re.fullmatch(r"\d+\.\d+\.\d+", version) is not None),
    ("cff-version is 1.2.0", cff.get("cff-version") == "1.2.0"),
    ("message is a sentence", isinstance(cff.get("message"), str) and cff["message"].strip() != ""),
    ("title is given", isinstance(cff.get("title"), str) and cff["title"].strip() != ""),
    ("every author has a name", authors_named(cff.get("authors"))),
    ("type is software", cff.get("type", "software") == "software"),
    ("version matches VERSION", str(cff.get("version")) == version),
    ("date-released is a quoted YYYY-MM-DD", is_iso_date(cff.get("date-released"))),
    ("license is BSD-3-Clause", cff.get("license") == "BSD-3-Clause"
        and licence.startswith("BSD 3-Clause License")),
    ("LICENSE names the authors as holder", holder is not None and authors_named(cff.get("authors"))
        and holder.group(1) == cff["authors"][0].get("name")),
    ("CHANGELOG has a dated heading for VERSION", release is not None and is_iso_date(release.group(1))),
    ("CHANGELOG's date is the release date", release is not None
        and release.group(1) == cff.get("date-released")),
    ("mttk_version returns VERSION",
        re.search(r"^v = '" + re.escape(version) + r"';$", mttk_version, re.MULTILINE) is not None),
    ("README's package names carry VERSION",
        set(re.findall(r"mttk-(\d+\.\d+\.\d+)", readme)) <= {version}),
]

failed = [name for name, ok in checks if not ok]
for name in failed:
    print("FAILED:", name)
print(f"{len(checks) - len(failed)} passed, {len(failed)} failed")
sys.exit(1 if failed else 0)
