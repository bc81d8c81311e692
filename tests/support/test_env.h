#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <exception>
#include <functional>

namespace tavrin::test {

// The temporary HOME every test binary runs in (set up by the shared test main).
QString testHome();

// Forgets the cached connection and deletes Documents/Tavrin, so the next
// DatabaseHelper::instance().database() creates a new file.
void freshDatabase();

// Deletes the preference store of the test HOME.
void freshSettings();

// Processes events until pred() holds or the timeout passes; returns pred().
bool waitUntil(const std::function<bool()>& pred, int timeoutMs = 5000);

// The message of a failure handed over as an exception pointer (the text a user would see).
QString messageOf(std::exception_ptr error);

} // namespace tavrin::test
