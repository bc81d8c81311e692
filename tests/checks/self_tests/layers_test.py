#!/usr/bin/env python3
"""Plants each layer fault layers.py must catch over a small clean tree of the app's shape."""
import re

from planted import PROJECT, expect

# The layer folders come from the real app/CMakeLists.txt, as the check reads them.
cmake = (PROJECT / "app" / "CMakeLists.txt").read_text()
rules = "\n".join(re.findall(r'set\(TAVRIN_(?:UI|DATA)_FOLDERS "[^"]+"\)', cmake))

clean = {
    "app/CMakeLists.txt": rules + "\n",
    "app/core/format.h": "#pragma once\n#include <QString>\n",
    "app/core/services/printer.cpp": '#include "printer.h"\n#include "features/sales/models/sale.h"\n',
    "app/core/widgets/frame.cpp": '#include "frame.h"\n#include <QWidget>\n',
    "app/features/sales/models/sale.h": '#pragma once\n#include "core/format.h"\n',
    "app/features/sales/screens/register.cpp":
        '#include "register.h"\n#include "features/sales/widgets/grid.h"\n#include "features/products/models/product.h"\n'
        '#include "features/products/repositories/product_repository.h"\n#include <QtCharts/QChart>\n',
    "app/features/products/repositories/product_repository.cpp":
        '#include "product_repository.h"\n#include "core/format.h"\n#include <QString>\n',
    "app/shell/shell.cpp": '#include "shell.h"\n#include "features/sales/screens/register.h"\n',
    "host/launcher_main.cpp": '#include "host_window.h"\n#include "core/theme/palette/kervo_colors.h"\n',
    "host/module/entry.cpp": '#include "shell/shell.h"\n',
}

F = "app/features/products/repositories/extra.cpp"
faults = [
    ("a data file naming a Qt UI module", {F: "#include <QtWidgets/QWidget>\n"}, [F + ":1", "Qt UI module"]),
    ("a data file including a UI header", {F: '#include "core/widgets/frame.h"\n'}, ["UI header"]),
    ("core including feature code", {"app/core/services/x.cpp": '#include "features/sales/repositories/r.h"\n'},
     ["core includes feature code"]),
    ("core including the shell", {"app/core/widgets/x.cpp": '#include "shell/shell.h"\n'}, ["core includes the shell"]),
    ("a feature including the shell", {"app/features/sales/screens/x.cpp": '#include "shell/shell.h"\n'},
     ["a feature includes the shell"]),
    ("another feature's screen", {"app/features/sales/screens/x.cpp": '#include "features/products/screens/list.h"\n'},
     ["another feature's screens"]),
    ("another feature's widget", {"app/features/sales/screens/x.cpp": '#include "features/products/widgets/form.h"\n'},
     ["another feature's widgets"]),
    ("an app header as a system header", {"app/features/sales/screens/x.cpp": "#include <core/format.h>\n"},
     ["system header"]),
    ("a relative climb", {"app/features/sales/screens/x.cpp": '#include "../models/sale.h"\n'}, ["relative climb"]),
    ("a circle of features", {"app/features/products/models/product.h": '#include "features/sales/models/sale.h"\n'},
     ["circle", "products -> sales", "sales -> products"]),
    ("the launcher including app code", {"host/host_window.cpp": '#include "core/format.h"\n'},
     ["the launcher includes app code"]),
]

expect("layers", clean, faults)
