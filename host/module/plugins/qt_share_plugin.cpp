/*
 * Saves bytes where the user chooses, with the dialog's start name, folder and filter derived from
 * fileName. A cancel gives nullopt and a failed write throws AppError.
 */
#include "qt_share_plugin.h"

#include "core/errors.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace tavrin {

std::optional<QString> QtSharePlugin::shareFile(QWidget* parent, const QByteArray& bytes, const QString& fileName)
{
    // Only the file's own name is proposed: a name carrying folders never picks the location.
    const QString safeName = QFileInfo(fileName).fileName();
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Only the part after the last dot counts: "report.pdf" gives the filter "PDF (*.pdf)",
    // "a.tar.gz" gives "GZ (*.gz)".
    const QString suffix = QFileInfo(safeName).suffix();
    const QString filter = suffix.isEmpty() ? QString()
                                            : QStringLiteral("%1 (*.%2)").arg(suffix.toUpper(), suffix);
    const QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save ") + safeName,
                                                      QDir(folder).filePath(safeName), filter);
    if (path.isEmpty())
        return std::nullopt;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file until commit(), so a short write leaves an existing
    // file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(QStringLiteral("Could not save ") + QFileInfo(path).fileName());
    return path;
}

} // namespace tavrin
