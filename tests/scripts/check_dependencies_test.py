#!/usr/bin/env python3
"""The dependency check passes on the tree as it stands and refuses each kind
of wrong edge once it is added to a scratch copy of the tree."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(ROOT, "scripts", "check-dependencies")
FOLDERS = ["platform", "statement", "pdf", "report", "services", "app", "tests"]


def run_check(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


class DependencyCheck(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="veskora-deps-")
        for folder in FOLDERS:
            shutil.copytree(os.path.join(ROOT, folder), os.path.join(cls.scratch, folder),
                            ignore=shutil.ignore_patterns("data", "*.pdf", "*.png", "*.ttf", "*.otf"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_tree_as_it_stands_passes(self):
        result = run_check(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        result = run_check(self.scratch)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_wrong_edge_is_refused(self):
        # (file changed, text appended, what the report must name)
        cases = [
            ("services/WebPost.cpp", '#include "pdf/PdfExport.h"\n', 'services includes "pdf/PdfExport.h" from pdf'),
            ("platform/ui/qt/ReportPreviewWindow.cpp", '#include "report/TransactionPrinter.h"\n',
             'platform/ui/qt includes "report/TransactionPrinter.h" from report'),
            ("app/Startup.cpp", '#include "app/qt/NormalMode.h"\n', 'app includes "app/qt/NormalMode.h" from app/qt'),
            ("statement/ParsedTransaction.h", '#  include "pdf/Rc4.h"\n', 'statement includes "pdf/Rc4.h" from pdf'),
            ("platform/rtl/Strings.h", '#include "platform/sys/Folders.h"\n',
             'platform/rtl includes "platform/sys/Folders.h" from platform/sys'),
            ("app/MainWindow.cpp", "#include <QWidget>\n", "app includes the Qt header <QWidget>"),
            ("report/TransactionPrinter.cpp", "#include <QtGui/QFont>\n", "report includes the Qt header <QtGui/QFont>"),
            ("tests/statement/ParserCommonsTest.cpp", '#include "services/Settings.h"\n',
             'statement includes "services/Settings.h" from services'),
            # Project headers in angle brackets and paths through ".." are edges too.
            ("report/TransactionPrinter.cpp", "#include <services/Settings.h>\n",
             'report includes "services/Settings.h" from services'),
            ("statement/ParsedTransaction.cpp", '#include "../pdf/Rc4.h"\n',
             'statement includes "../pdf/Rc4.h" from pdf'),
            ("platform/rtl/Strings.cpp", '#include "../sys/Folders.h"\n',
             'platform/rtl includes "../sys/Folders.h" from platform/sys'),
            ("pdf/Rc4.cpp", '#include "../../outside.h"\n', 'which leaves the source tree'),
            ("services/CMakeLists.txt", None, "veskora_services links veskora_pdf (pdf)"),
            ("pdf/CMakeLists.txt", None, "veskora_pdf links Qt6::Gui"),
        ]
        for rel, added, expected in cases:
            with self.subTest(rel=rel, expected=expected):
                path = os.path.join(self.scratch, rel)
                with open(path, encoding="utf-8") as f:
                    original = f.read()
                try:
                    if added is not None:
                        changed = original + added
                    elif rel.startswith("services"):
                        changed = original.replace("DEPS ", "DEPS veskora_pdf ", 1)
                    else:
                        changed = original.replace("DEPS ", "DEPS Qt6::Gui ", 1)
                    self.assertNotEqual(changed, original)
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(changed)
                    result = run_check(self.scratch)
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(expected, result.stdout)
                    # One wrong edge, one line that points at it.
                    self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)
                finally:
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(original)

    def test_allowed_edges_pass(self):
        # Downward edges, through other folders too, and Qt in the Qt folders.
        cases = [
            ("app/Startup.cpp", '#include "pdf/PdfExport.h"\n'),
            ("app/qt/NormalMode.cpp", "#include <QTranslator>\n"),
            ("services/Settings.cpp", '#include "platform/ui/MessageSink.h"\n'),
            ("tests/app/qt/MainWindowTest.cpp", '#include "tests/support/TestEnvironment.h"\n'),
            ("app/Startup.cpp", "#include <pdf/PdfExport.h>\n"),
            ("report/TransactionPrinter.cpp", '#include "../statement/ParsedTransaction.h"\n'),
            ("app/Startup.cpp", "#include <vector>\n"),
        ]
        for rel, added in cases:
            with self.subTest(rel=rel):
                path = os.path.join(self.scratch, rel)
                with open(path, encoding="utf-8") as f:
                    original = f.read()
                try:
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(original + added)
                    result = run_check(self.scratch)
                    self.assertEqual(result.returncode, 0, result.stdout)
                finally:
                    with open(path, "w", encoding="utf-8") as f:
                        f.write(original)


if __name__ == "__main__":
    unittest.main()
