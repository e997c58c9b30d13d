#include "ui_probe.h"

#include "widget/pop_notifier.h"
#include "widget/top_toast.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>

QString takeTopToast(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    do {
        for (QWidget *w : QApplication::allWidgets()) {
            auto *toast = qobject_cast<TopToast *>(w);
            if (toast && !toast->isClosing() && !toast->hasClosed()) {
                const QString message = toast->message();
                toast->close();
                return message;
            }
        }
        QTest::qWait(10);
    } while (!deadline.hasExpired());
    return {};
}

NoticeLog::NoticeLog()
{
    connect(&PopNotifier::instance(), &PopNotifier::noticeShown, this, [this](NoticeWidget *notice) {
        notices.append(notice->title() + u'|' + notice->message());
        notice->hide();
    });
}

bool NoticeLog::waitFor(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return notices.size() >= count; }, timeoutMs);
}
