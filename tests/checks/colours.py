#!/usr/bin/env python3
"""Fails on a colour or a style sheet written outside the theme (app/core/theme).

Colours and style sheets live in the theme, chosen by role (KervoTheme::setRole); a literal or a
sheet anywhere else is a second source of truth that drifts. Caught: setStyleSheet(...), #rgb,
#rrggbb and #aarrggbb, rgb()/rgba()/hsl() in style text, CSS colour names in style text
("color: white"), QColor(r, g, b), QColor(QRgb(...)), QColor::fromRgb/fromRgba/fromHsv(...),
QColorConstants::..., Qt::red and the other named Qt::GlobalColor values, and QColor("name").
Qt::transparent is no colour and passes. Everywhere, the theme included: a styling property other
than kervoRole (the retired dialogRole, screenRole, kervoStyle and kervoCard), which would be a second name
for a look that one role already gives.
"""
import pathlib
import re
import sys

root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
theme = "app/core/theme/"

named = ("white|black|red|darkRed|green|darkGreen|blue|darkBlue|cyan|darkCyan|magenta|darkMagenta|"
         "yellow|darkYellow|gray|darkGray|lightGray|color0|color1")
# CSS colour names (CSS Color Module 4), caught as the value of a colour property in a string.
css_names = (
    "aliceblue|antiquewhite|aqua|aquamarine|azure|beige|bisque|black|blanchedalmond|blue|blueviolet|brown|"
    "burlywood|cadetblue|chartreuse|chocolate|coral|cornflowerblue|cornsilk|crimson|cyan|darkblue|darkcyan|"
    "darkgoldenrod|darkgray|darkgreen|darkgrey|darkkhaki|darkmagenta|darkolivegreen|darkorange|darkorchid|darkred|"
    "darksalmon|darkseagreen|darkslateblue|darkslategray|darkslategrey|darkturquoise|darkviolet|deeppink|"
    "deepskyblue|dimgray|dimgrey|dodgerblue|firebrick|floralwhite|forestgreen|fuchsia|gainsboro|ghostwhite|gold|"
    "goldenrod|gray|green|greenyellow|grey|honeydew|hotpink|indianred|indigo|ivory|khaki|lavender|lavenderblush|"
    "lawngreen|lemonchiffon|lightblue|lightcoral|lightcyan|lightgoldenrodyellow|lightgray|lightgreen|lightgrey|"
    "lightpink|lightsalmon|lightseagreen|lightskyblue|lightslategray|lightslategrey|lightsteelblue|lightyellow|lime|"
    "limegreen|linen|magenta|maroon|mediumaquamarine|mediumblue|mediumorchid|mediumpurple|mediumseagreen|"
    "mediumslateblue|mediumspringgreen|mediumturquoise|mediumvioletred|midnightblue|mintcream|mistyrose|moccasin|"
    "navajowhite|navy|oldlace|olive|olivedrab|orange|orangered|orchid|palegoldenrod|palegreen|paleturquoise|"
    "palevioletred|papayawhip|peachpuff|peru|pink|plum|powderblue|purple|rebeccapurple|red|rosybrown|royalblue|"
    "saddlebrown|salmon|sandybrown|seagreen|seashell|sienna|silver|skyblue|slateblue|slategray|slategrey|snow|"
    "springgreen|steelblue|tan|teal|thistle|tomato|turquoise|violet|wheat|white|whitesmoke|yellow|yellowgreen")
patterns = [
    ("style sheet outside the theme (give the widget a role)", re.compile(r"\bsetStyleSheet\s*\(")),
    ("CSS colour name", re.compile(r"\b(?:color|background(?:-color)?|border(?:-(?:top|right|bottom|left))?(?:-color)?|"
                                   r"selection-(?:background-)?color|gridline-color|alternate-background-color)"
                                   r"\s*:[^;\"]*?\b(?:" + css_names + r")\b", re.IGNORECASE)),
    ("QColorConstants", re.compile(r"\bQColorConstants::")),
    ("QColor from a QRgb", re.compile(r"\bQColor(?:\s+\w+)?\s*[({]\s*QRgb\s*[({]")),
    ("hex colour", re.compile(r"#(?:[0-9A-Fa-f]{8}|[0-9A-Fa-f]{6}|[0-9A-Fa-f]{3})\b")),
    ("css colour function", re.compile(r"\b(?:rgba?|hsla?|hsva?)\s*\(")),
    ("QColor from numbers", re.compile(r"\bQColor(?:\s+\w+)?\s*[({]\s*(?:\d|0x)")),
    ("QColor from a name", re.compile(r"\bQColor(?:\s+\w+)?\s*[({]\s*(?:QStringLiteral\s*\(\s*)?\"")),
    ("QColor::fromRgb/Hsv", re.compile(r"\bQColor::from(?:Rgb|Rgba|Rgba64|RgbF|Hsv|HsvF|Hsl|HslF|Cmyk|CmykF|String)\s*\(")),
    ("named Qt colour", re.compile(r"\bQt::(?:" + named + r")\b")),
    ("QRgb literal", re.compile(r"\bqRgba?\s*\(")),
]
# Looks are selected on kervoRole alone.
retired = re.compile(r"\b(?:dialogRole|screenRole|kervoStyle|kervoCard)\b")
# Preprocessor lines (#include, #pragma, #if ...) are not colours.
preprocessor = re.compile(r"^\s*#\s*[a-z]+")

problems = []
for folder in ("app", "host"):
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        rel = path.relative_to(root).as_posix()
        in_theme = rel.startswith(theme)
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            if preprocessor.match(line):
                continue
            code = line.split("//", 1)[0] if "\"" not in line else line
            if retired.search(code):
                problems.append(f"{rel}:{number}: styling property other than kervoRole: {line.strip()}")
                continue
            if in_theme:
                continue
            for kind, pattern in patterns:
                if pattern.search(code):
                    problems.append(f"{rel}:{number}: {kind}: {line.strip()}")
                    break

for p in problems:
    print(p)
print(f"colours: {len(problems)} literal(s) outside {theme}")
sys.exit(1 if problems else 0)
