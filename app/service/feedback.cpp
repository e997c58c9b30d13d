/*
 * Sends a feedback in three steps: the row insert, the web-hook post and the log row.
 * FeedbackSender holds one pending Sending across calls. While the user and draft still match it,
 * a retry reuses the same row and its idKirim, and skips an insert already stored. It is cleared
 * only after the hook step has returned.
 */
#include "service/feedback.h"

#include "app_settings.h"
#include "backend/http.h"
#include "service/log_service.h"
#include "app_clock.h"

#include <QDebug>
#include <QUuid>

using namespace Qt::StringLiterals;

FeedbackHook &feedbackHook()
{
    // The function-local static reads the settings once, on first use. Whoever holds the returned
    // reference may change it afterwards.
    static FeedbackHook hook{QUrl(app_settings::current().feedbackHookUrl)};
    return hook;
}

QCoro::Task<> postFeedbackHook(QNetworkAccessManager &network, QByteArray body)
{
    // A copy is taken, so the URL and timeout stay fixed for this call even if the shared hook
    // changes during the wait.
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
        // Rethrown so that send stops before clearing its Sending, which leaves the same row for a
        // retry.
        throw;
    }
}

FeedbackSender::FeedbackSender(Backend &db) : _db(db) {}

QCoro::Task<> FeedbackSender::send(QString userId, QString email, feedback::Draft draft)
{
    // A new identity is made only when nothing is pending or the user or draft differs. A matching
    // retry keeps the earlier row and its stored flag.
    if (!_sending || _sending->userId != userId || !(_sending->draft == draft)) {
        const QString idKirim = QUuid::createUuid().toString(QUuid::WithoutBraces);
        _sending = Sending{userId, draft, feedback::row(userId, email, draft, app_clock::now(), idKirim)};
    }
    if (!_sending->stored) {
        // A second arrival of the same identity stores nothing and answers as the first did.
        const QJsonObject row = feedback::rowObject(_sending->row);
        co_await _db.from(u"feedback"_s).insert(row).execute();
        // Set only after the insert returned. If the insert throws, stored stays false and a retry
        // inserts again under the same identity.
        _sending->stored = true;
    }
    co_await postFeedbackHook(_db.network(), feedback::hookBody(_sending->row));
    const QString detail = feedback::logDetail(draft.kategori, draft.rating);
    _sending.reset();
    LogService log(_db);
    co_await log.addLog(u"Kirim Feedback"_s, detail, u"Feedback"_s);
}
