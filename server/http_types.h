#pragma once
// Plain request and response values handed between the HTTP listener and the services.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace lorenta {

struct HttpRequest
{
    QByteArray method;                          // upper case: GET, POST, ...
    QString path;                               // percent-decoded
    QByteArray rawQuery;                        // as received, still encoded
    // Names lower-cased, each once: repeated headers joined by ", ". A list, as a request has few.
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString peer;                               // the client's IP address
    int clientDescriptor = -1;                  // its socket, watched for a hang-up while answering

    QByteArray header(QByteArrayView lowerName) const;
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
