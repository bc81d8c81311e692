#!/usr/bin/env python3
"""Plants each colour and style-sheet fault colours.py must catch outside the theme."""
from planted import expect

THEME = {"app/core/theme/kervo_sheets.cpp": 'const char* s = "QLabel { color: white; background: #ffffff; }";\n'
                                            "QColor c(255, 0, 0);\nw->setStyleSheet(s);\n"}
clean = {
    **THEME,
    "app/features/x/screens/x.cpp": '#include "x.h"\n#pragma once\n'
        'KervoTheme::setRole(w, QStringLiteral("badge"));\n'
        "QColor fill = kervoColor(KervoColors::surface);\n"
        "painter.fillRect(r, Qt::transparent);\n"
        'const QString kText = QStringLiteral("Colour: white rice, red beans");\n'
        "// setStyleSheet is for the theme only\n",
    "host/host_window.cpp": "QColor bg = kervoColor(KervoColors::screenBackground);\n",
}


def plant(line):
    return {"app/features/x/widgets/y.cpp": line + "\n"}


faults = [
    ("setStyleSheet", plant('w->setStyleSheet(QStringLiteral("font-size: 13px;"));'), ["y.cpp:1", "style sheet"]),
    ("a hex colour", plant('const auto c = QStringLiteral("#1e88e5");'), ["hex colour"]),
    ("a short hex colour", plant('const auto c = QStringLiteral("#fff");'), ["hex colour"]),
    ("rgba()", plant('auto s = QStringLiteral("background: rgba(0, 0, 0, 40)");'), ["css colour function"]),
    ("a CSS colour name", plant('auto s = QStringLiteral("QLabel { color: white; }");'), ["CSS colour name"]),
    ("a CSS border colour name", plant('auto s = QStringLiteral("border: 1px solid lightgray;");'),
     ["CSS colour name"]),
    ("QColor(r, g, b)", plant("QColor c(30, 136, 229);"), ["QColor from numbers"]),
    ("QColor(\"name\")", plant('QColor c("red");'), ["QColor from a name"]),
    ("QColor(QRgb(...))", plant("QColor c(QRgb(0xff1e88e5));"), ["QColor from a QRgb"]),
    ("QColor::fromRgb", plant("auto c = QColor::fromRgb(1, 2, 3);"), ["fromRgb"]),
    ("QColorConstants", plant("auto c = QColorConstants::Svg::tomato;"), ["QColorConstants"]),
    ("a named Qt colour", plant("painter.setPen(Qt::darkGray);"), ["named Qt colour"]),
    ("qRgb", plant("const QRgb c = qRgb(1, 2, 3);"), ["QRgb literal"]),
    ("in the launcher", {"host/host_window.cpp": "QColor bg(Qt::white);\n"}, ["host/host_window.cpp:1"]),
    ("a retired style property", plant('b->setProperty("dialogRole", QStringLiteral("outlined"));'),
     ["y.cpp:1", "other than kervoRole"]),
    ("a selector on a retired property in the theme",
     {"app/core/theme/kervo_sheets.cpp": 'auto s = "QPushButton[kervoStyle=\\"text\\"] { padding: 0; }";\n'},
     ["kervo_sheets.cpp:1", "other than kervoRole"]),
]

expect("colours", clean, faults)
