#pragma once
// Failures of backend calls. Every message comes from the server's JSON answer (or is our own
// text); the transport's error text is never used, since it carries the request URL.

#include <QString>
#include <stdexcept>

struct BackendError : std::runtime_error
{
    explicit BackendError(const QString &message);
    QString text() const { return QString::fromUtf8(what()); }
};

// A REST (table or function) call the server refused.
struct PostgrestException : BackendError
{
    PostgrestException(QString message, QString code, QString details, QString hint, int status);
    QString message, code, details, hint;
    int status = 0;
};

// A call to the authentication service that it refused.
struct AuthException : BackendError
{
    AuthException(QString message, int statusCode, QString code = {});
    QString message;
    int statusCode = 0;
    QString code;
};

// The call took longer than its limit and was abandoned.
struct TimeoutError : BackendError
{
    TimeoutError();
    using BackendError::BackendError;
};

// The server could not be reached at all (refused, unknown host, connection dropped).
struct NetworkError : BackendError
{
    NetworkError();
    using BackendError::BackendError;
};
