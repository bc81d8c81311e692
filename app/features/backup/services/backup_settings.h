#pragma once

#include "features/backup/models/backup_status.h"

#include <QString>

namespace tavrin {

// The backup folder and the backup status in the preference store. Only this class knows the
// stored keys.
class BackupSettings {
public:
    // Documents/Tavrin/Backups of the current user.
    static QString defaultFolder();
    // The chosen folder, or the default one.
    static QString folder();
    // An empty or default path goes back to the default folder.
    static void setFolder(const QString& path);
    static bool isDefaultFolder(const QString& path);

    // Automatic backups (after a shift close, at the first start of a day) are off until the
    // owner turns them on; "Back Up Now" works either way.
    static bool automatic();
    static void setAutomatic(bool on);

    static BackupStatus status();
    static void saveStatus(const BackupStatus& status);
};

} // namespace tavrin
