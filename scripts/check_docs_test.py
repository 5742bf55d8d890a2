#!/usr/bin/env python3
"""scripts/check-docs on a small tree with a planted fault of each kind: each one found, and
nothing that is right reported."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKER = Path(__file__).resolve().parent / "check-docs"

README = """# T
Links: [good](docs/p.md#good-heading), [bad anchor](docs/p.md#bad), [missing](docs/q.md).
Paths: `scenarios/*.scn`, `scenarios/x*.scn`, `firmware/images/NAME/main.cpp`, `firmware/images/NAME/`,
`build/host/bin/fw_a`, `build/cortex-m3/bin/fw_a.elf`, `build/foo/bin/x`, `build/host/bin/nope`, `out/a.csv`.

    build/host/bin/fw_a --scenario scenarios/missing.scn --serial-out out/x.bin
"""


class CheckDocs(unittest.TestCase):
    def test_finds_each_planted_fault_and_nothing_else(self):
        with tempfile.TemporaryDirectory() as folder:
            root = Path(folder)
            for name in ("docs", "firmware/images/fw_a", "scenarios"):
                (root / name).mkdir(parents=True)
            (root / "scenarios/a_test.scn").touch()
            (root / "CMakeLists.txt").touch()
            (root / "README.md").write_text(README, encoding="utf-8")
            (root / "docs/p.md").write_text("# P\n## Good heading\nVIEW_SECTION\n", encoding="utf-8")
            result = subprocess.run([sys.executable, str(CHECKER), "--source-dir", str(root)],
                                    capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertEqual(sorted(result.stdout.splitlines()), sorted([
            "README.md:2: link to a missing heading: docs/p.md#bad",
            "README.md:2: link to a missing file: docs/q.md",
            "README.md:3: names a path that does not exist: scenarios/x*.scn",
            "README.md:3: names a path that does not exist: firmware/images/NAME/main.cpp",
            "README.md:4: names a build output no preset makes: build/foo/bin/x",
            "README.md:4: names a build output no preset makes: build/host/bin/nope",
            "README.md:6: names a path that does not exist: scenarios/missing.scn",
            "docs/p.md:3: placeholder left: 'VIEW_SECTION'",
        ]))


if __name__ == "__main__":
    unittest.main()
