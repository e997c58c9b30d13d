#include "backend/http.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QCoro/QCoroNetworkReply>

using namespace Qt::Literals::StringLiterals;

QByteArray HttpAnswer::header(const QByteArray &name) const
{
    for (const auto &[k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

QCoro::Task<HttpAnswer> sendHttp(QNetworkAccessManager &network, QNetworkRequest request, QByteArray method,
                                 QByteArray body, std::chrono::milliseconds timeout)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = nullptr;
    if (method == "GET")
        reply = network.get(request);
    else if (method == "HEAD")
        reply = network.head(request);
    else
        reply = network.sendCustomRequest(request, method, body);

    bool timedOut = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [reply, &timedOut] {
        timedOut = true;
        // Queued: the abort resumes the awaiting coroutine, which must not happen inside the
        // timer's own signal (the timer lives in that coroutine's frame).
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    timer.start(timeout);
    co_await reply;
    timer.stop();
    reply->deleteLater();

    if (timedOut)
        throw TimeoutError();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError();
    // A connection dropped mid-answer still leaves its status; the body is then cut off.
    if (const auto error = reply->error(); error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        throw NetworkError();

    HttpAnswer answer;
    answer.status = status.toInt();
    // In one piece: readAll() of a reply grows its result a chunk at a time, copying a large body
    // over and over.
    answer.body = reply->read(reply->bytesAvailable());
    answer.body += reply->readAll();
    for (const auto &pair : reply->rawHeaderPairs())
        answer.headers.append({pair.first, pair.second});
    co_return answer;
}

namespace {

QString textOf(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isNull() || v.isUndefined())
        return {};
    if (v.isDouble())
        return QString::number(v.toInteger());
    return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
}

QString fallbackMessage(int status)
{
    return u"Permintaan gagal (HTTP %1)."_s.arg(status);
}

} // namespace

PostgrestException postgrestError(int status, const QByteArray &body)
{
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    QString message = textOf(o.value(u"message"));
    if (message.isEmpty())
        message = fallbackMessage(status);
    return PostgrestException(message, textOf(o.value(u"code")), textOf(o.value(u"details")),
                              textOf(o.value(u"hint")), status);
}

AuthException authError(int status, const QByteArray &body)
{
    const QJsonObject o = QJsonDocument::fromJson(body).object();
    QString message;
    for (const auto key : {u"msg", u"message", u"error_description", u"error"}) {
        message = o.value(key).toString();
        if (!message.isEmpty())
            break;
    }
    if (message.isEmpty())
        message = fallbackMessage(status);
    // Current servers send the code as a string "code"; older ones put the status number there
    // and the code under "error_code".
    QString code = o.value(u"error_code").toString();
    if (code.isEmpty() && o.value(u"code").isString())
        code = o.value(u"code").toString();
    if (code.isEmpty() && o.value(u"error").isString() && o.contains(u"error_description"))
        code = o.value(u"error").toString();
    return AuthException(message, status, code);
}
