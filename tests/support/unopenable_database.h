#pragma once

#include "core/database/database_helper.h"
#include "core/platform/async.h"
#include "support/test_env.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tavrin::test {

// While it lives, the database cannot open: a file stands where its folder belongs. Starts and
// ends with freshDatabase().
class UnopenableDatabase {
public:
    UnopenableDatabase()
    {
        freshDatabase();
        m_folder = QFileInfo(DatabaseHelper::databasePath()).absolutePath();
        QFile blocker(m_folder);
        if (!blocker.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot put a file where the database folder belongs");
    }
    ~UnopenableDatabase()
    {
        async::waitForIdle();
        QFile::remove(m_folder);
        freshDatabase();
    }
    UnopenableDatabase(const UnopenableDatabase&) = delete;
    UnopenableDatabase& operator=(const UnopenableDatabase&) = delete;

private:
    QString m_folder;
};

} // namespace tavrin::test
