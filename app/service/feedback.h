#pragma once
// Sending a feedback: the `feedback` row first, then the spreadsheet web hook with the same row,
// then the "Kirim Feedback" log row. The row carries an identity chosen once per feedback: its insert
// sent twice stores one row, and a retry of the same form after a failure (the insert's answer lost,
// or the hook unreachable) goes under the same identity, so it neither stores a second row nor
// looks like a new feedback to the hook.

#include "backend/backend.h"
#include "model/feedback.h"

#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

// Where and how long the hook is called; main fills the URL from the settings (the build's, or the
// LORENTA_FEEDBACK_HOOK_URL environment variable), tests point it at their receiver.
struct FeedbackHook
{
    QUrl url;   // empty: the hook step is skipped
    std::chrono::milliseconds timeout{30000};
};
FeedbackHook &feedbackHook();

// Posts the hook body; an answer other than 200 is only written to the console. Throws
// NetworkError / TimeoutError when no answer comes.
QCoro::Task<> postFeedbackHook(QNetworkAccessManager &network, QByteArray body);

class FeedbackSender final
{
public:
    explicit FeedbackSender(Backend &db);

    // Throws when the insert fails or the hook gives no answer; the log row never fails.
    QCoro::Task<> send(QString userId, QString email, feedback::Draft draft);

private:
    Backend &_db;
    struct Sending
    {
        QString userId;
        feedback::Draft draft;
        OrderedMembers row;
        bool stored = false;   // else its insert may or may not have reached the table
    };
    std::optional<Sending> _sending;   // not yet through all three steps
};
