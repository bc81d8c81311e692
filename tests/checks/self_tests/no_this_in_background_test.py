#!/usr/bin/env python3
"""Plants each way background work can reach the interface thread; the check must catch each."""
from planted import expect

HEADER = """#pragma once
#include <QLabel>
class Screen : public QWidget {
    QLabel* m_label = nullptr;
    int m_count = 0;
};
class Card : public Screen {};
"""


def body(code):
    return {"app/features/x/screens/screen.h": HEADER,
            "app/features/x/screens/screen.cpp": '#include "screen.h"\nvoid Screen::load()\n{\n' + code + "\n}\n"}


clean = body("""    const int count = m_count;
    auto* label = new QLabel(this);
    QString path = label->text();
    async::run(Lane::Database, this, [count, path] { return count; }, [this, label](int v) { use(v); },
               [this](const QString& m) { fail(m); });
    async::run(Lane::Files, this, [p = m_path] { return read(p, "this"); }, d, e);
    // async::run(Lane::Files, this, [this] {}, d, e);
    async::latest(Lane::Database, this, QStringLiteral("k"), [q = path] { return f(q, [](int) {}); },
                  [this](X x) {}, e);
    auto work = [count] { return count; };
    async::run(Lane::Files, this, work, d, e);
    async::task(Lane::Files, this, token, [count](TaskControl& control) { control.check(); }, p, d, e);
    submit(m_save, [count] { return count; }, [this] { reload(); });
    submit();""")

faults = [
    ("[this]", body("async::run(Lane::Database, this, [this] { return m_count; }, d, e);"), ["screen.cpp:4", "this"]),
    ("[*this]", body("async::task(Lane::Files, this, t, [*this](TaskControl&) {}, p, d, e);"), ["*this"]),
    ("[self = this]", body("async::run(Lane::Files, this, [self = this] { return 1; }, d, e);"), ["self"]),
    ("[=]", body("async::run(Lane::Files, this, [=] { return m_count; }, d, e);"), ["[=]"]),
    ("[&]", body("async::latest(Lane::Database, this, key, [&] { return 1; }, d, e);"), ["[&]"]),
    ("[&, q]", body("async::latest(Lane::Database, this, key, [&, q] { return q; }, d, e);"), ["[&]"]),
    ("[&count]", body("int count = 0;\nasync::run(Lane::Files, this, [&count] { return count; }, d, e);"),
     ["&count"]),
    ("a local widget", body("auto* label = new QLabel(this);\nasync::run(Lane::Files, this, [label] { return 1; }, d, e);"),
     ["label"]),
    ("a derived widget", body("Card* card = make();\nasync::run(Lane::Files, this, [card] { return 1; }, d, e);"),
     ["card"]),
    ("a QPointer", body("QPointer<Screen> self(this);\nasync::run(Lane::Files, this, [self] { return 1; }, d, e);"),
     ["self"]),
    ("a member widget", body("async::run(Lane::Files, this, [l = m_label] { return 1; }, d, e);"), ["m_label"]),
    ("a dialog's submit", body("submit(m_save, [this] { return save(m_count); }, m_onSaved);"), ["submit work"]),
    ("std::bind", body("async::run(Lane::Files, this, std::bind(&Screen::read, this, 1), d, e);"), ["std::bind"]),
    ("named work", body("auto work = [this] { return 1; };\nasync::run(Lane::Files, this, work, d, e);"),
     ["this"]),
    ("named std::bind", body("auto work = std::bind(&Screen::read, this);\nasync::run(Lane::Files, this, work, d, e);"),
     ["std::bind"]),
]

expect("no_this_in_background", clean, faults)
