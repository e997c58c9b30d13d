// Sending feedback on the local server: the stored row, the hook's form body, the log row, a hook
// that fails or never answers, the retry that stores no second row, and nobody signed in.
#include "app_session.h"
#include "await_task.h"
#include "backend/backend.h"
#include "fake_rest.h"
#include "fault_proxy.h"
#include "feedbackPage.h"
#include "ordered_json.h"
#include "service/feedback.h"
#include "shell/lorenta_app.h"
#include "test_business.h"
#include "widget/navigator.h"
#include "widget/top_toast.h"
#include "test_clock.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QToolButton>
#include <QUrlQuery>

#include <memory>

using namespace Qt::StringLiterals;

// Qt Test case that drives a FeedbackPage inside a shown LorentaApp against the local server. A
// FakeRest server receives the hook's requests, and the stored rows and log rows are read back
// with app_session::query.
class FeedbackSendTest : public QObject
{
    Q_OBJECT
private:
    // Reset first in cleanup(), so the page and any request it still has open go away before _hook
    // is deleted.
    std::unique_ptr<LorentaApp> _app;
    TestBusiness _biz;
    // A new FakeRest is made in each init() and deleted in each cleanup(), so request counts
    // always start at zero per test.
    FakeRest *_hook = nullptr;
    // Read by the handler at each request, so a test may change it after init() and before send();
    // 0 is only a data marker, and then the hook URL is cleared instead.
    int _hookStatus = 200;
    int _hookDelay = 0;
    // QPointer turns null when the page is deleted; the page closes itself after a successful
    // send, so _page.isNull() is the tests' sign of success.
    QPointer<FeedbackPage> _page;
    // A plain widget pushed under the page, so a test can check that the navigator comes back to
    // it after the page closes.
    QWidget *_below = nullptr;

    QJsonArray rows() const
    {
        // created_at is formatted to millisecond ISO text here so it can be compared as a string
        // with the created_at in the hook's JSON; user_id and id_kirim are cast to text for the
        // same reason.
        return app_session::query(
            u"select id, user_id::text, user_email, id_usaha, kategori, subject, message, rating, app_version, "
            u"device_info, to_char(created_at, 'YYYY-MM-DD\"T\"HH24:MI:SS.MS') as created_at, id_kirim::text "
            u"from public.feedback where user_id = $1::uuid order by id"_s,
            {_biz.admin.userId});
    }
    QJsonArray logRows() const
    {
        return app_session::query(u"select detail, halaman from public.log_aktivitas where user_id = $1::uuid "
                                  u"and aktivitas = 'Kirim Feedback'"_s,
                                  {_biz.admin.userId});
    }
    // Returns the message of the first toast that is not closing, or an empty string when none is
    // shown; changedFormAfterFailureStoresAnew waits on that empty result.
    QString toastText() const
    {
        const auto toasts = _app->overlayHost()->findChildren<TopToast *>();
        for (TopToast *t : toasts)
            if (!t->isClosing())
                return t->message();
        return {};
    }
    // stars == 0 leaves the rating unset; otherwise it clicks the tool button whose tooltip is the
    // number, e.g. stars 4 clicks the button with tooltip "4".
    void fill(const QString &subject, const QString &message, int stars)
    {
        _page->findChild<QLineEdit *>(u"subject"_s)->setText(subject);
        _page->findChild<QPlainTextEdit *>(u"message"_s)->setPlainText(message);
        if (stars)
            for (QToolButton *b : _page->findChildren<QToolButton *>())
                if (b->toolTip() == QString::number(stars))
                    b->click();
    }
    void send() { _page->findChild<QPushButton *>(u"sendFeedback"_s)->click(); }
    // Deletes the current page (the QPointer turns null) and pushes a new one built on db, e.g. a
    // client that talks through a FaultProxy.
    void replacePage(Backend &db)
    {
        delete _page;
        _page = new FeedbackPage(QString(), db);
        _app->nav().push(_page);
    }
    static QJsonObject payloadOf(const FakeRestRequest &post)
    {
        // The hook body is URL-encoded form data whose single field "payload" carries JSON; a body
        // that is not JSON gives an empty object.
        const QUrlQuery form(QString::fromUtf8(post.body));
        return QJsonDocument::fromJson(form.queryItemValue(u"payload"_s, QUrl::FullyDecoded).toUtf8()).object();
    }
    void waitIdle()
    {
        // Passes once the page is gone or has finished its send, waiting up to 10 s.
        QTRY_VERIFY_WITH_TIMEOUT(!_page || !_page->isSending(), 10000);
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        LORENTA_NEED_TEST_SERVER();
    }
    void init()
    {
        // Each test signs up a fresh business, so the row and log queries, which filter by its
        // admin's user_id, see only this test's data.
        LORENTA_SIGN_UP(_biz, TestBusiness::create(u"Kedai Kopi Senja"_s, u"Bogor"_s));
        _hook = new FakeRest(this);
        _hookStatus = 200;
        _hookDelay = 0;
        // The default hook answers 200 "ok" with no delay; tests change _hookStatus and _hookDelay
        // to alter that.
        _hook->setHandler([this](const FakeRestRequest &) {
            FakeRestReply r;
            r.status = _hookStatus;
            r.body = "ok";
            r.delayMs = _hookDelay;
            return r;
        });
        // feedbackHook() is shared configuration that tests assign to directly; each init()
        // overwrites it, so a change lasts only for one test.
        feedbackHook() = FeedbackHook{QUrl(_hook->url() + u"/exec?key=secret"_s), std::chrono::milliseconds(10000)};
        _app = shownApp();
        _below = new QWidget;
        _app->nav().push(_below);
        _page = new FeedbackPage(QString(), app_session::backend());
        _app->nav().push(_page);
    }
    void cleanup()
    {
        _app.reset();
        delete _hook;
        _hook = nullptr;
        // Lets queued events, such as deferred deletions, run before the next test starts.
        QTest::qWait(1);
    }

    void storedRowAndHookBody()
    {
        // The '+', '&', '=', '%', non-ASCII letter and newline all have to survive form encoding
        // unchanged.
        const QString subject = u"a + b & c = d % é\nbaris"_s;
        // The spaces around both fields show that they are trimmed before they are stored and
        // sent.
        fill(u"  "_s + subject + u"  "_s, u"  Total hasil tidak sesuai.  "_s, 0);
        send();
        QTRY_COMPARE_WITH_TIMEOUT(_hook->requests().size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(_page.isNull(), 10000);
        QCOMPARE(_app->nav().current(), _below);

        const QJsonArray stored = rows();
        QCOMPARE(stored.size(), 1);
        const QJsonObject row = stored.first().toObject();
        QCOMPARE(row.value(u"user_email"_s).toString(), _biz.admin.email);
        // Null because the page was built with an empty business ID.
        QVERIFY(row.value(u"id_usaha"_s).isNull());
        QCOMPARE(row.value(u"subject"_s).toString(), subject.trimmed());
        QCOMPARE(row.value(u"message"_s).toString(), u"Total hasil tidak sesuai."_s);
        QVERIFY(row.value(u"rating"_s).isNull());
        QVERIFY(row.value(u"app_version"_s).isNull());
        const QDateTime created = QDateTime::fromString(row.value(u"created_at"_s).toString(), Qt::ISODateWithMs);
        // created_at must lie within 30 s of the app clock.
        QVERIFY(qAbs(created.secsTo(app_clock::now())) < 30);

        const FakeRestRequest &post = _hook->requests().first();
        QCOMPARE(post.method, QByteArray("POST"));
        const QUrlQuery form(QString::fromUtf8(post.body));
        // The body holds exactly one form field.
        QCOMPARE(form.queryItems().size(), 1);
        const QByteArray payload = form.queryItemValue(u"payload"_s, QUrl::FullyDecoded).toUtf8();
        // jsonObjectMembers keeps the order of the keys, so the payload must list the same columns
        // in the same order as rows() selects them, without id.
        const auto members = jsonObjectMembers(payload);
        QVERIFY(members);
        QStringList keys;
        for (const auto &m : *members)
            keys << m.first;
        QCOMPARE(keys, (QStringList{u"user_id"_s, u"user_email"_s, u"id_usaha"_s, u"kategori"_s, u"subject"_s,
                                    u"message"_s, u"rating"_s, u"app_version"_s, u"device_info"_s, u"created_at"_s,
                                    u"id_kirim"_s}));
        const QJsonObject sent = QJsonDocument::fromJson(payload).object();
        QVERIFY(!row.value(u"id_kirim"_s).toString().isEmpty());
        QCOMPARE(sent.value(u"id_kirim"_s).toString(), row.value(u"id_kirim"_s).toString());
        QCOMPARE(sent.value(u"subject"_s).toString(), row.value(u"subject"_s).toString());
        QCOMPARE(sent.value(u"user_id"_s).toString(), _biz.admin.userId);
        QCOMPARE(sent.value(u"created_at"_s).toString(), row.value(u"created_at"_s).toString());

        const QJsonArray logs = logRows();
        QCOMPARE(logs.size(), 1);
        // With no rating chosen, the detail shows "-"; the category here is the page's default.
        QCOMPARE(logs.first().toObject().value(u"detail"_s).toString(), u"Kategori: Kesalahan Sistem • Rating: -"_s);
    }

    void hookStatusDoesNotMatter_data()
    {
        // Status 0 clears the hook URL, so no request is made at all.
        QTest::addColumn<int>("status");   // 0: no hook set
        QTest::addColumn<int>("stars");
        QTest::newRow("200, no rating") << 200 << 0;
        QTest::newRow("500, rated") << 500 << 4;
        QTest::newRow("no hook set") << 0 << 1;
    }
    void hookStatusDoesNotMatter()
    {
        QFETCH(int, status);
        QFETCH(int, stars);
        _hookStatus = status;
        if (!status)
            feedbackHook().url = QUrl();
        fill(u"Judul"_s, u"Pesan yang cukup panjang"_s, stars);
        send();
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), u"Terima kasih! Feedback terkirim."_s, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(_page.isNull(), 10000);
        QCOMPARE(rows().size(), 1);
        // For status 500 the hook is still called once, yet the page reports success and closes.
        QCOMPARE(int(_hook->requests().size()), status ? 1 : 0);
        const QString detail = logRows().first().toObject().value(u"detail"_s).toString();
        // For example, stars 4 gives "Rating: 4", and stars 0 gives "Rating: -".
        QCOMPARE(detail, u"Kategori: Kesalahan Sistem • Rating: "_s + (stars ? QString::number(stars) : u"-"_s));
    }

    void failingHookThenRetry_data()
    {
        QTest::addColumn<bool>("unreachable");   // else: never answers within the time limit
        QTest::newRow("unreachable") << true;
        QTest::newRow("never answers") << false;
    }
    void failingHookThenRetry()
    {
        QFETCH(bool, unreachable);
        if (unreachable) {
            // A port is bound and then closed, so the hook URL points at a local port where
            // nothing listens.
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            const quint16 port = closed.serverPort();
            closed.close();
            feedbackHook().url = QUrl(u"http://127.0.0.1:%1/exec"_s.arg(port));
        } else {
            // The hook would answer after 60 s, but the client gives up after 800 ms.
            _hookDelay = 60000;
            feedbackHook().timeout = std::chrono::milliseconds(800);
        }
        fill(u"Judul"_s, u"Pesan yang cukup panjang"_s, 2);
        send();
        QTRY_VERIFY_WITH_TIMEOUT(toastText().startsWith(u"Gagal mengirim: "_s), 10000);
        waitIdle();
        // After the failure the page stays open and on top, the row is already stored once, and no
        // log row exists yet, because the log row follows only a delivered hook.
        QVERIFY(!_page.isNull());
        QCOMPARE(_app->nav().current(), _page.data());
        QCOMPARE(rows().size(), 1);
        QCOMPARE(logRows().size(), 0);

        // The hook is back: the same row goes to it, the log row follows, nothing new is stored.
        const qint64 storedId = rows().first().toObject().value(u"id"_s).toVariant().toLongLong();
        feedbackHook().url = QUrl(_hook->url() + u"/exec"_s);
        feedbackHook().timeout = std::chrono::milliseconds(10000);
        _hookDelay = 0;
        // Counted relative to before, because the "never answers" case has already left one
        // request on _hook while the unreachable case has none.
        const int before = int(_hook->requests().size());
        send();
        QTRY_VERIFY_WITH_TIMEOUT(_page.isNull(), 10000);
        QCOMPARE(rows().size(), 1);
        QCOMPARE(rows().first().toObject().value(u"id"_s).toVariant().toLongLong(), storedId);
        QCOMPARE(int(_hook->requests().size()), before + 1);
        QCOMPARE(logRows().size(), 1);
    }

    void changedFormAfterFailureStoresAnew()
    {
        // The hook points at a closed port, so the first send fails.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        feedbackHook().url = QUrl(u"http://127.0.0.1:%1/exec"_s.arg(closed.serverPort()));
        closed.close();
        fill(u"Judul"_s, u"Pesan yang cukup panjang"_s, 0);
        send();
        waitIdle();
        // Waits until the failure toast is gone before sending again.
        QTRY_VERIFY_WITH_TIMEOUT(toastText().isEmpty(), 5000);
        fill(u"Judul lain"_s, u"Pesan yang cukup panjang"_s, 0);
        // FakeRest answers on any path here, so no "/exec" is needed.
        feedbackHook().url = QUrl(_hook->url());
        send();
        QTRY_VERIFY_WITH_TIMEOUT(_page.isNull(), 10000);
        // The changed subject makes the second send store a new row instead of reusing the first.
        QCOMPARE(rows().size(), 2);
    }

    // The insert's answer lost (Qt sends it again by itself) and the hook's too: one row, and the hook
    // hears the same feedback twice under one identity, the row's.
    void lostAnswersStoreOneFeedback()
    {
        // The page's REST calls go through this proxy, which drops the server's answer to the
        // feedback insert.
        FaultProxy rest(qEnvironmentVariable("LORENTA_TEST_URL"));
        rest.add("POST", u"/rest/v1/feedback"_s, FaultProxy::Fault::DropAnswer);
        FaultProxy hook(_hook->url());
        hook.add("POST", u"/exec"_s, FaultProxy::Fault::DropAnswer);
        feedbackHook().url = QUrl(hook.url() + u"/exec"_s);
        // The client signs in through the proxy, so every call the new page makes passes through
        // it.
        auto db = rest.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), _biz.admin.email, _biz.admin.password);
        replacePage(*db);
        fill(u"Judul"_s, u"Pesan yang cukup panjang"_s, 3);
        send();
        QTRY_VERIFY_WITH_TIMEOUT(_page.isNull(), 10000);
        // Two inserts reached the server, yet only one row exists.
        QCOMPARE(rest.exchanges("POST", u"/rest/v1/feedback"_s).size(), 2);
        QCOMPARE(rows().size(), 1);
        const QString identity = rows().first().toObject().value(u"id_kirim"_s).toString();
        QVERIFY(!identity.isEmpty());
        QCOMPARE(_hook->requests().size(), 2);
        for (const FakeRestRequest &post : _hook->requests())
            QCOMPARE(payloadOf(post).value(u"id_kirim"_s).toString(), identity);
        QCOMPARE(logRows().size(), 1);
    }

    // The insert held past the client's limit: the page reports the failure; the held request then
    // stores the row, and sending the same form again stores nothing more.
    void resendAfterALateInsertStoresOneRow()
    {
        FaultProxy rest(qEnvironmentVariable("LORENTA_TEST_URL"));
        // Holds the insert until the client has given up, which happens after the 1500 ms limit
        // below.
        rest.add("POST", u"/rest/v1/feedback"_s, FaultProxy::Fault::HoldUntilGivenUp);
        auto db = rest.signedInClient(qEnvironmentVariable("LORENTA_TEST_ANON_KEY"), _biz.admin.email, _biz.admin.password,
                                      std::chrono::milliseconds(1500));
        replacePage(*db);
        fill(u"Judul"_s, u"Pesan yang cukup panjang"_s, 0);
        send();
        QTRY_VERIFY_WITH_TIMEOUT(toastText().startsWith(u"Gagal mengirim: "_s), 10000);
        waitIdle();
        // The held insert reaches the server and is answered once.
        QTRY_COMPARE_WITH_TIMEOUT(rest.answered("POST", u"/rest/v1/feedback"_s), 1, 10000);
        QCOMPARE(rows().size(), 1);   // it did arrive
        // The page saw a failure, so it did not call the hook.
        QCOMPARE(_hook->requests().size(), 0);
        // The same form sent again stores nothing new; the hook then receives the id_kirim of the
        // row that arrived late.
        send();
        QTRY_VERIFY_WITH_TIMEOUT(_page.isNull(), 10000);
        QCOMPARE(rows().size(), 1);
        QCOMPARE(payloadOf(_hook->requests().first()).value(u"id_kirim"_s).toString(),
                 rows().first().toObject().value(u"id_kirim"_s).toString());
        QCOMPARE(logRows().size(), 1);
    }

    void businessOfAnotherIsRefused()
    {
        delete _page;
        // An ID of a business the admin does not own; the server refuses it, so nothing is stored
        // and the hook is never called.
        _page = new FeedbackPage(u"USH-ZZZ-ZZZ-999"_s, app_session::backend());
        _app->nav().push(_page);
        fill(u"Judul"_s, u"Pesan yang cukup panjang"_s, 0);
        send();
        QTRY_VERIFY_WITH_TIMEOUT(toastText().startsWith(u"Gagal mengirim: "_s), 10000);
        QCOMPARE(rows().size(), 0);
        QCOMPARE(_hook->requests().size(), 0);
    }

    void ownBusinessIsStored()
    {
        delete _page;
        // The admin's own business ID is stored in id_usaha along with the five-star rating.
        _page = new FeedbackPage(_biz.admin.idUsaha, app_session::backend());
        _app->nav().push(_page);
        fill(u"Judul"_s, u"Pesan yang cukup panjang"_s, 5);
        send();
        QTRY_VERIFY_WITH_TIMEOUT(_page.isNull(), 10000);
        QCOMPARE(rows().first().toObject().value(u"id_usaha"_s).toString(), _biz.admin.idUsaha);
        QCOMPARE(rows().first().toObject().value(u"rating"_s).toInt(), 5);
    }

    void nobodySignedIn()
    {
        // Signs out and waits until no user is current before the page sends.
        awaitTask(app_session::backend().auth().signOut());
        QTRY_VERIFY_WITH_TIMEOUT(!app_session::backend().auth().currentUser(), 5000);
        fill(u"Judul"_s, u"Pesan yang cukup panjang"_s, 0);
        send();
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), u"Anda belum login"_s, 5000);
        // Gives any late request 300 ms to show itself before the test checks that nothing was
        // stored or sent.
        QTest::qWait(300);
        QCOMPARE(rows().size(), 0);
        QCOMPARE(_hook->requests().size(), 0);
    }
};

QTEST_MAIN(FeedbackSendTest)
#include "feedback_send.moc"
