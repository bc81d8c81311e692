#pragma once

#include <QWidget>

class QLabel;

namespace tavrin {

// The shift gate's warning about backups (the last verified one is more than 3 days old, the
// last two failed) or a damaged database, with a gap under it; hidden while all is well.
class BackupWarningBanner : public QWidget {
    Q_OBJECT
public:
    explicit BackupWarningBanner(QWidget* parent = nullptr);
    QString text() const;

private:
    void refresh();
    QLabel* m_label = nullptr;
};

} // namespace tavrin
