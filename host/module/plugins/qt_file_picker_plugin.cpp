/*
 * Shows Qt's modal open and save dialogs and turns the empty path they give on cancel into
 * nullopt, so a returned value is never an empty path. No file is opened or written here.
 */
#include "qt_file_picker_plugin.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

namespace tavrin {

std::optional<QString> QtFilePickerPlugin::openFile(QWidget* parent, const QString& title, const QString& filters)
{
    const QString path = QFileDialog::getOpenFileName(parent, title, QString(), filters);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<QString> QtFilePickerPlugin::saveFile(QWidget* parent, const QString& title,
                                                    const QString& suggestedName, const QString& filters)
{
    // Only the file name of the suggestion is used, placed in the user's documents folder.
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // QDir::filePath returns an absolute argument unchanged, so "/tmp/a.pdf" must be cut to
    // "a.pdf" before the join.
    const QString start = QDir(docs).filePath(QFileInfo(suggestedName).fileName());
    const QString path = QFileDialog::getSaveFileName(parent, title, start, filters);
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

} // namespace tavrin
