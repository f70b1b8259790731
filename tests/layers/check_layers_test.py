#!/usr/bin/env python3
"""scripts/check-layers over this tree, and over trees with an include that runs the wrong way."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(__file__), "..", "..", "scripts", "check-layers")


def run(*arguments):
    return subprocess.run([sys.executable, SCRIPT, *arguments], capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def test_this_tree_passes(self):
        result = run()
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_includes_that_run_the_wrong_way_are_named(self):
        cases = [
            # (file, its text, what the refusal must name)
            ("tessaview/files/date_time.cpp", '#include "tessaview/control/tessaview.hpp"\n',
             'tessaview/files/date_time.cpp:1: #include "tessaview/control/tessaview.hpp"'),
            ("tessaview/listview/list_view.hpp", '#include "tessaview/automation/variant.hpp"\n',
             'tessaview/listview/list_view.hpp:1: #include "tessaview/automation/variant.hpp"'),
            ("tessaview/files/file_info.cpp", '#include "tessaview/listview/list_view.hpp"\n',
             "files may not include listview"),
            ("tessaview/qt/list_view_widget.cpp", '#include "tessaview/forms/form_host.hpp"\n',
             "qt may not include forms"),
            ("tessaview/control/tessaview.cpp", "#include <QString>\n", "control may not include Qt"),
            ("cli/main.cpp", '\n#include "tessaview/qt/qt_font.hpp"\n', "cli/main.cpp:2:"),
            ("tessaview/base/text.cpp", '#include "tessaview/tessaview_control_export.hpp"\n',
             "base does not use the library control"),
            ("tessaview/qt/list_view_widget.cpp", "#include <QWidget>\n#include <unistd.h>\n",
             "tessaview/qt/list_view_widget.cpp:2: #include <unistd.h>: qt builds for Windows too"),
            ("tessaview/forms/form_host.cpp", "#include <sys/stat.h>\n",
             "forms builds for Windows too and may not include a POSIX header"),
            ("demo/main.cpp", "#include <dirent.h>\n", "demo/main.cpp:1: #include <dirent.h>"),
        ]
        for path, text, named in cases:
            with self.subTest(path=path), tempfile.TemporaryDirectory() as root:
                os.makedirs(os.path.join(root, os.path.dirname(path)))
                with open(os.path.join(root, path), "w", encoding="utf-8") as source:
                    source.write(text)
                result = run("--root", root)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(named, result.stderr)

    def test_includes_down_the_layers_pass(self):
        with tempfile.TemporaryDirectory() as root:
            files = {
                "tessaview/control/tessaview.cpp": '#include "tessaview/files/file_list_box.hpp"\n'
                                                   '#include "tessaview/base/text.hpp"\n',
                "tessaview/forms/form_host.cpp": '#include "tessaview/qt/qt_font.hpp"\n#include <QWidget>\n',
                "demo/main.cpp": '#include "tessaview/forms/form_host.hpp"\n',
                "cli/main.cpp": '#include "tessaview/control/tessaview.hpp"\n'
                                '#include "tessaview/tessaview_platform_export.hpp"\n',
                # POSIX headers below the Qt layers, where each system has its backend.
                "tessaview/files/internal/folder_entries_linux.cpp": "#include <dirent.h>\n",
                "tessaview/qt/qt_font.cpp": "#include <cstdio>\n#include <QFont>\n",
            }
            for path, text in files.items():
                os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
                with open(os.path.join(root, path), "w", encoding="utf-8") as source:
                    source.write(text)
            result = run("--root", root)
            self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main()
