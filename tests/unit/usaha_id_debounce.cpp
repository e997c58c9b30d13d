// The pause before a new business ID is asked for, and the dropping of overtaken answers.

#include "model/usaha_id_debounce.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <QTimerEvent>

#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// One request to the backend, answered when the test says so.
class Answer : public QObject
{
    Q_OBJECT
public:
    // The awaiting side resumes through the event loop.
    void give(const QString &value)
    {
        // Flushing posted events before returning lets the assertions right after give() already
        // see generated or failed.
        emit given(value);
        QCoreApplication::sendPostedEvents();
    }
signals:
    void given(const QString &value);
};

// Lets the pending pause elapse at once, without waiting for the clock.
void elapse(UsahaIdDebounce &debounce)
{
    // Takes the debounce's single QTimer child and delivers a timer event with its id, so the
    // timeout fires now; a QVERIFY failure returns only from this helper.
    auto *timer = debounce.findChild<QTimer *>();
    QVERIFY(timer && timer->isActive());
    QTimerEvent event(timer->timerId());
    QCoreApplication::sendEvent(timer, &event);
}

} // namespace

class TestUsahaIdDebounce : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneReadAfterTheLastKey();
    void overtakenAnswerDropped_data();
    void overtakenAnswerDropped();
    void cancelDropsPauseAndAnswer();
    void failureReportedOnlyWhenCurrent();

private:
    // One Answer per backend read, in the order the reads started.
    std::vector<std::unique_ptr<Answer>> _requests;
    std::unique_ptr<UsahaIdDebounce> _debounce;
};

void TestUsahaIdDebounce::init()
{
    _requests.clear();
    // Each read adds an Answer and waits for it; an answer starting with "!" throws, with the rest
    // of the text as the failure message.
    _debounce = std::make_unique<UsahaIdDebounce>([this]() -> QCoro::Task<QString> {
        _requests.push_back(std::make_unique<Answer>());
        const QString value = co_await qCoro(_requests.back().get(), &Answer::given);
        if (value.startsWith(u'!'))
            throw std::runtime_error(value.mid(1).toStdString());
        co_return value;
    });
}

void TestUsahaIdDebounce::cleanup()
{
    // The debounce is destroyed while its Answers still exist; _requests is only cleared by the
    // next init().
    _debounce.reset();
}

void TestUsahaIdDebounce::oneReadAfterTheLastKey()
{
    QSignalSpy generated(_debounce.get(), &UsahaIdDebounce::generated);
    // Six schedules in a row, like six keystrokes, leave one pending single-shot pause of 400 ms
    // and no read.
    for (int key = 0; key < 6; ++key)
        _debounce->schedule();

    auto *timer = _debounce->findChild<QTimer *>();
    QVERIFY(timer);
    QVERIFY(timer->isSingleShot());
    QCOMPARE(timer->intervalAsDuration(), std::chrono::milliseconds(400));
    QVERIFY(_debounce->isPending());
    QVERIFY(_requests.empty());

    elapse(*_debounce);
    // The elapsed pause starts exactly one read and ends the pending state; generated waits for
    // the answer.
    QCOMPARE(_requests.size(), 1u);
    QVERIFY(!_debounce->isPending());
    QCOMPARE(generated.count(), 0);

    _requests[0]->give(u"USH-KKA-KLA-013"_s);
    QCOMPARE(generated.count(), 1);
    QCOMPARE(generated.at(0).at(0).toString(), u"USH-KKA-KLA-013"_s);
}

void TestUsahaIdDebounce::overtakenAnswerDropped_data()
{
    QTest::addColumn<bool>("newerAnswersFirst");
    QTest::newRow("older answer arrives last") << true;
    QTest::newRow("older answer arrives first") << false;
}

void TestUsahaIdDebounce::overtakenAnswerDropped()
{
    QFETCH(bool, newerAnswersFirst);
    QSignalSpy generated(_debounce.get(), &UsahaIdDebounce::generated);

    _debounce->schedule();
    elapse(*_debounce);
    _debounce->schedule();   // typed on while the first read runs
    elapse(*_debounce);
    QCOMPARE(_requests.size(), 2u);

    // Whichever answer arrives first, only the answer to the later read is emitted.
    if (newerAnswersFirst) {
        _requests[1]->give(u"USH-ABC-DEF-002"_s);
        _requests[0]->give(u"USH-ABX-DEF-001"_s);
    } else {
        _requests[0]->give(u"USH-ABX-DEF-001"_s);
        _requests[1]->give(u"USH-ABC-DEF-002"_s);
    }
    QCOMPARE(generated.count(), 1);
    QCOMPARE(generated.at(0).at(0).toString(), u"USH-ABC-DEF-002"_s);
}

void TestUsahaIdDebounce::cancelDropsPauseAndAnswer()
{
    QSignalSpy generated(_debounce.get(), &UsahaIdDebounce::generated);

    _debounce->schedule();
    // A cancel during the pause stops the pause, so no read is ever made.
    _debounce->cancel();   // a field cleared before the pause ended
    QVERIFY(!_debounce->isPending());

    _debounce->schedule();
    elapse(*_debounce);
    // A cancel during the read makes its answer be dropped when it arrives.
    _debounce->cancel();   // a field cleared while the read runs
    QCOMPARE(_requests.size(), 1u);
    _requests[0]->give(u"USH-ABC-DEF-001"_s);
    QCOMPARE(generated.count(), 0);
}

void TestUsahaIdDebounce::failureReportedOnlyWhenCurrent()
{
    QSignalSpy generated(_debounce.get(), &UsahaIdDebounce::generated);
    QSignalSpy failed(_debounce.get(), &UsahaIdDebounce::failed);

    _debounce->schedule();
    elapse(*_debounce);
    _debounce->schedule();
    elapse(*_debounce);
    // A failure from an overtaken read is silenced; only the current read's failure is reported,
    // without its "!" marker.
    _requests[0]->give(u"!stale failure"_s);
    QCOMPARE(failed.count(), 0);
    _requests[1]->give(u"!permission denied"_s);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), u"permission denied"_s);
    QCOMPARE(generated.count(), 0);
}

QTEST_MAIN(TestUsahaIdDebounce)
#include "usaha_id_debounce.moc"
