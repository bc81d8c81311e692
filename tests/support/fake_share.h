#pragma once

#include "core/platform/plugins.h"

#include <QByteArray>
#include <QString>

namespace tavrin::test {

// The share plug-in of the tests: keeps the last file it was given and answers with a path.
class FakeShare : public SharePlugin {
public:
    QString fileName;
    QByteArray bytes;
    std::optional<QString> shareFile(QWidget*, const QByteArray& b, const QString& name) override
    {
        bytes = b;
        fileName = name;
        return QStringLiteral("/shared/") + name;
    }
};

} // namespace tavrin::test
