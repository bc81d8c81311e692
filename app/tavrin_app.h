#pragma once

#include "core/texts.h"

#include <QString>
#include <QStringList>

class QApplication;
class QWidget;

namespace tavrin {

class ScreenHost;

// Root of the application: installs the theme and the locale and builds the application frame,
// a ScreenHost whose first screen is the splash. Holds no state; the arguments it is given are
// kept for the record only (the app reads no command line).
class TavrinApp {
public:
    static inline const QString kTitle = CommonTexts::kFullName;
    static constexpr int kThemeAnimationMs = 200;
    static constexpr int kBackupDelayMs = 3000;

    explicit TavrinApp(QStringList arguments = {});

    // Theme and English (United States) locale on the running application; on quit, shutdown().
    static void install(QApplication& app);
    // Stops the background lanes (queued jobs dropped, running ones finished) and closes the
    // database. Safe to call more than once.
    static void shutdown();
    // The program's own background care: a few seconds after start the database file is checked
    // and the day's backup written when due; from then on a backup follows every shift close.
    static void startAutomaticBackups();
    // The application frame with the splash as its home screen.
    ScreenHost* createFrame(QWidget* parent = nullptr) const;

    const QStringList& arguments() const { return m_arguments; }

private:
    QStringList m_arguments;
};

} // namespace tavrin
