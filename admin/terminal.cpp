/*
 * Writes a line of UTF-8 text to a C stream and tells whether a stream is a terminal, on Windows
 * and elsewhere.
 */
#include "terminal.h"

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace tavrin::admin {

void out(const QString& line, std::FILE* to, bool flush)
{
    std::fputs(line.toUtf8().constData(), to);
    std::fputc('\n', to);
    if (flush)
        std::fflush(to);
}

bool isTerminal(std::FILE* stream)
{
#ifdef Q_OS_WIN
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

} // namespace tavrin::admin
