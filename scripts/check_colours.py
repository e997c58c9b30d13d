#!/usr/bin/env python3
"""Checks that pages and widgets take their colours from the theme's roles.

Every .h and .cpp file under app/ except app/widget/theme.* is checked for a colour written out:
"#rgb"/"#rrggbb"/"#aarrggbb" and rgb()/rgba() in style sheets, a QColor built from numbers, a
hex QRgb, qRgb()/qRgba() and QColor::fromRgb()/fromHsv() and the like. Prints file:line of each,
and exits 1 when it found any.

usage: check_colours.py [ROOT]      (ROOT: the repository, default: this script's parent folder)
       check_colours.py --self-test
"""
import os
import re
import sys

import tree_check

THEME = ('app/widget/theme.h', 'app/widget/theme.cpp')

LITERALS = [
    (re.compile(r'(?<![\w&])#(?:[0-9A-Fa-f]{8}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{3})(?![\w-])'), 'a hex colour'),
    (re.compile(r'\brgba?\s*\('), 'an rgb()/rgba() colour'),
    (re.compile(r'\bQColor\b[^;]*?\(\s*(?:0[xX][0-9A-Fa-f]+|\d+)\s*[,)]'), 'a QColor built from numbers'),
    (re.compile(r'\bQRgb\b[^;]*0[xX][0-9A-Fa-f]{6,8}'), 'a hex QRgb'),
    (re.compile(r'\b(?:qRgba?|fromRgba?|fromRgbF|fromRgba64|fromHsvF?|fromHslF?|fromCmykF?|setRgba?|setRgbF'
                r'|setHsv|setHsl)\s*\('), 'a colour built from numbers'),
]
PREPROCESSOR = re.compile(r'^\s*#\s*(include|pragma|if|ifdef|ifndef|elif|else|endif|define|undef|error)\b')
TRAILING_COMMENT = re.compile(r'\s//\s.*$')


def checked(rel):
    return rel not in THEME and rel.endswith(('.h', '.cpp'))


def sources(root):
    for folder, _, files in os.walk(os.path.join(root, 'app')):
        for f in sorted(files):
            rel = os.path.relpath(os.path.join(folder, f), root)
            if checked(rel):
                yield rel


def code_of(line):
    """The line without a comment that takes all of it or follows code ("// …")."""
    stripped = line.strip()
    if stripped.startswith(('//', '/*', '*')) or PREPROCESSOR.match(line):
        return ''
    return TRAILING_COMMENT.sub('', line)


def check(root):
    problems = []
    for rel in sorted(sources(root)):
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as fh:
            for number, line in enumerate(fh, 1):
                code = code_of(line)
                for pattern, what in LITERALS:
                    m = pattern.search(code)
                    if m:
                        problems.append('%s:%d holds %s (%s): use a role of widget/theme.h'
                                        % (rel, number, what, m.group(0).strip()))
                        break
    return problems


def self_test():
    # (files of a small tree, the texts every problem line must hold between them; none: passes)
    cases = [
        ({'app/pages/p.cpp': 'w->setStyleSheet(u"color: "_s + theme::css(theme::text()));\n'
                             'p.setPen(theme::ink());\n// background #1F2937, as the save button\n'
                             'css(u"#periodFilterBar { }"_s); css(u"#accountBox"_s); css(u"#deleteSelected"_s);\n'
                             'p.fillRect(r, Qt::white); img.fill(Qt::transparent); QColor c = theme::ink();\n'
                             'const int mask = 0xFFFFFF; x = f(0x1F2937); // 0xFF1F2937 in a comment\n',
          'app/widget/theme.cpp': 'QColor ink() { return QColor(0, 0, 0, 222); } // "#FFF"\n'}, []),
        ({'app/widget/chip.cpp': 'a;\nw->setStyleSheet(u"background: #FFF1F3;"_s);\n'},
         ['app/widget/chip.cpp:2', 'hex colour', '#FFF1F3']),
        ({'app/x.cpp': 'w->setStyleSheet(u"color: #777; border: 1px solid #d9d9d9"_s);\n'}, ['app/x.cpp:1', '#777']),
        ({'app/dashboard/d.cpp': 's = QStringLiteral("color: rgba(0,0,0,0.87);");\n'}, ['app/dashboard/d.cpp:1', 'rgb']),
        ({'app/pages/q.cpp': '\n\np.setBrush(QColor(0, 0, 0, 150));\n'}, ['app/pages/q.cpp:3', 'QColor built']),
        ({'app/widget/w.cpp': 'const QColor kAccent(0x8E, 0x10, 0x1A);\n'}, ['app/widget/w.cpp:1', 'QColor built']),
        ({'app/widget/w.h': '    QColor line = QColor(0xFF14B8A6);\n'}, ['app/widget/w.h:1']),
        ({'app/widget/w.cpp': 'constexpr QRgb kLine = 0xFF14B8A6;\n'}, ['app/widget/w.cpp:1', 'QRgb']),
        ({'app/pages/r.cpp': 'auto c = QColor::fromRgb(20, 30, 40);\n'}, ['app/pages/r.cpp:1']),
        ({'app/pages/s.cpp': 'p.setPen(QColor(qRgb(1, 2, 3)));\n'}, ['app/pages/s.cpp:1']),
        ({'app/widget/theme_preview.cpp': 'p.setPen(QColor(0xFF000000));\n'}, ['app/widget/theme_preview.cpp:1']),
    ]
    return tree_check.run_cases(cases, check, exactly_one=True)


if __name__ == '__main__':
    sys.exit(tree_check.main(check, self_test, 'colour literal(s) outside the theme', 'pages and widgets use the theme roles'))
