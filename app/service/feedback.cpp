#include "service/feedback.h"

#include "app_settings.h"
#include "backend/http.h"
#include "service/log_service.h"
#include "app_clock.h"

#include <QDebug>

using namespace Qt::StringLiterals;

FeedbackHook &feedbackHook()
{
    static FeedbackHook hook{QUrl(app_settings::current().feedbackHookUrl)};
    return hook;
}

QCoro::Task<> postFeedbackHook(QNetworkAccessManager &network, QByteArray body)
{
    const FeedbackHook hook = feedbackHook();
    if (hook.url.isEmpty()) {
        qInfo().noquote() << u"GAS skipped: no web hook configured"_s;
        co_return;
    }
    QNetworkRequest request(hook.url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    try {
        const HttpAnswer answer = co_await sendHttp(network, request, "POST", body, hook.timeout);
        if (answer.status != 200)
            qWarning().noquote() << u"GAS responded "_s + QString::number(answer.status) + u": "_s
                                        + QString::fromUtf8(answer.body);
    } catch (const std::exception &e) {
        qWarning().noquote() << u"GAS fetch failed: "_s + QString::fromUtf8(e.what());
        throw;
    }
}

FeedbackSender::FeedbackSender(Backend &db) : _db(db) {}

QCoro::Task<> FeedbackSender::send(QString userId, QString email, feedback::Draft draft)
{
    if (!_stored || _stored->userId != userId || !(_stored->draft == draft)) {
        _stored.reset();
        OrderedMembers row = feedback::row(userId, email, draft, app_clock::now());
        co_await _db.from(u"feedback"_s).insert(feedback::rowObject(row)).execute();
        _stored = Stored{userId, draft, std::move(row)};
    }
    co_await postFeedbackHook(_db.network(), feedback::hookBody(_stored->row));
    const QString detail = feedback::logDetail(draft.kategori, draft.rating);
    _stored.reset();
    LogService log(_db);
    co_await log.addLog(u"Kirim Feedback"_s, detail, u"Feedback"_s);
}
