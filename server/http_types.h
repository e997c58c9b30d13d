#pragma once
// Plain request and response values handed between the HTTP listener and the services.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

namespace lorenta {

struct HttpRequest
{
    QByteArray method;                          // upper case: GET, POST, ...
    QString path;                               // percent-decoded
    QByteArray rawQuery;                        // as received, still encoded
    QHash<QByteArray, QByteArray> headers;      // names lower-cased; repeated headers joined by ", "
    QByteArray body;
    QString peer;                               // the client's IP address
    int clientDescriptor = -1;                  // its socket, watched for a hang-up while answering

    QByteArray header(const QByteArray &lowerName) const { return headers.value(lowerName); }
};

struct HttpResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    HttpResponse &setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;

    static HttpResponse json(int status, const QByteArray &body);
    static HttpResponse empty(int status);
};

// The whole response as written on the wire; HEAD answers keep the length but drop the body.
QByteArray serializeResponse(const HttpResponse &response, bool headRequest);

} // namespace lorenta
