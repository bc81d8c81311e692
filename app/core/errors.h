#pragma once

#include <QString>
#include <stdexcept>

namespace tavrin {

// Errors carry the English message a screen shows; what() is that message in UTF-8.
class AppError : public std::runtime_error {
public:
    explicit AppError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// Bad data: a value of the wrong type in a row, an unreadable bundle.
class FormatError : public AppError {
public:
    using AppError::AppError;
};

// An HTTP exchange that failed or answered with an error status.
class HttpError : public AppError {
public:
    HttpError(int status, const QString& message) : AppError(message), m_status(status) {}
    int status() const noexcept { return m_status; }

private:
    int m_status;
};

// An operation asked for in a state that does not allow it.
class StateError : public AppError {
public:
    using AppError::AppError;
};

// Message text of any exception, for error boxes and snack bars.
QString errorText(const std::exception& e);

} // namespace tavrin
