#pragma once
// One HTTP exchange with a total time limit, and the mapping of error answers to exceptions.

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QCoro/QCoroTask>

#include <chrono>

#include "backend/errors.h"

struct HttpAnswer
{
    int status = 0;
    QByteArray body;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray header(const QByteArray &name) const;
};

// Sends the request; a QTimer aborts it after `timeout` (TimeoutError). No HTTP answer at all:
// NetworkError. Any HTTP status is returned, error statuses included.
QCoro::Task<HttpAnswer> sendHttp(QNetworkAccessManager &network, QNetworkRequest request, QByteArray method,
                                 QByteArray body, std::chrono::milliseconds timeout);

// From a PostgREST error answer ({code,message,details,hint}).
PostgrestException postgrestError(int status, const QByteArray &body);
// From an auth error answer ({code,message}, {error_code,msg} or {error,error_description}).
AuthException authError(int status, const QByteArray &body);
