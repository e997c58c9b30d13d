/*
 * Each error passes its message to std::runtime_error, so what() and text() return the same text,
 * while the derived types keep the server's separate parts as fields.
 */
#include "backend/errors.h"

using namespace Qt::Literals::StringLiterals;

BackendError::BackendError(const QString &message) : std::runtime_error(message.toStdString()) {}

// The base is initialised first, so it copies message_ before the member initialiser moves it
// away.
PostgrestException::PostgrestException(QString message_, QString code_, QString details_, QString hint_,
                                       int status_)
    : BackendError(message_), message(std::move(message_)), code(std::move(code_)),
      details(std::move(details_)), hint(std::move(hint_)), status(status_)
{
}

AuthException::AuthException(QString message_, int statusCode_, QString code_)
    : BackendError(message_), message(std::move(message_)), statusCode(statusCode_), code(std::move(code_))
{
}

// Fixed text, so no request detail reaches the message.
TimeoutError::TimeoutError() : BackendError(u"Waktu permintaan habis: server tidak merespons."_s) {}

NetworkError::NetworkError() : BackendError(u"Tidak dapat terhubung ke server."_s) {}
