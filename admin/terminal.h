#pragma once

#include <QString>

#include <cstdio>

namespace tavrin::admin {

// One line of text on `to`; `flush` for what a reader on a pipe must see at once (a share's
// address while it serves).
void out(const QString& line, std::FILE* to = stdout, bool flush = false);
// Whether `stream` is a terminal (not a pipe or a file).
bool isTerminal(std::FILE* stream);

} // namespace tavrin::admin
