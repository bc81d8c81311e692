/*
 * Hands a program and its argument list to QProcess, refusing an empty program name first.
 */
#include "qt_process_launcher_plugin.h"

#include <QProcess>

namespace tavrin {

bool QtProcessLauncherPlugin::startDetached(const QString& program, const QStringList& arguments)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments);
}

} // namespace tavrin
