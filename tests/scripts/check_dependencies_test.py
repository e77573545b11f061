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
            # The compiler finds "statement/../pdf/..." from the root, not
            # beside the file (statement/statement does not exist).
            ("statement/ParsedTransaction.cpp", '#include "statement/../pdf/Rc4.h"\n',
             'statement includes "statement/../pdf/Rc4.h" from pdf'),
            ("platform/rtl/Strings.cpp", '#include <platform/rtl/../sys/Folders.h>\n',
             'platform/rtl includes "platform/rtl/../sys/Folders.h" from platform/sys'),
            # A library's links are set in its veskora_library call alone.
            ("statement/CMakeLists.txt", "target_link_libraries(veskora_statement PUBLIC veskora_pdf)\n",
             "target_link_libraries(veskora_statement PUBLIC veskora_pdf) links veskora_statement outside veskora_library"),
            ("pdf/CMakeLists.txt", "TARGET_LINK_LIBRARIES(veskora_pdf PRIVATE veskora_rtl)\n",
             "links veskora_pdf outside veskora_library"),
            ("tests/report/CMakeLists.txt", "target_link_libraries(veskora_report INTERFACE veskora_services)\n",
             "links veskora_report outside veskora_library"),
            ("statement/CMakeLists.txt", "link_libraries(veskora_pdf)\n", "link_libraries(veskora_pdf) links every target"),
            ("report/CMakeLists.txt", "add_executable(tool tool.cpp)\ntarget_link_libraries(tool PRIVATE veskora_services)\n",
             "tool links veskora_services (services), against the plan"),
            ("report/CMakeLists.txt", None, "DEPS names its libraries literally"),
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
                    elif rel.startswith("report"):
                        changed = original.replace("DEPS ", "DEPS ${more} ", 1)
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
            ("report/TransactionPrinter.cpp", '#include "report/../statement/ParsedTransaction.h"\n'),
            ("tests/statement/ParserCommonsTest.cpp", '#include "../support/TestEnvironment.h"\n'),
            # The program is no library: it links what its folder may use.
            ("app/qt/CMakeLists.txt", "target_link_libraries(veskora PRIVATE veskora_services Qt6::Gui)\n"),
            ("tests/report/CMakeLists.txt", "target_link_libraries(test_report PRIVATE veskora_services)\n"),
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
