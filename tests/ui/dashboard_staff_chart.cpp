// The staff dashboard's income chart offscreen on a scripted REST service: what it reads for a
// period, the fallback to the profile when the history cannot be read, the newest read winning,
// its sizes by window width, and every point inside the plot. Screenshots go to
// <build>/screenshots/staff_chart_*.png for review.
#include "dashboard/dashboard_staff_chart.h"
#include "client_replies.h"
#include "fake_rest.h"
#include "fake_session.h"
#include "widget/line_chart.h"
#include "widget/theme.h"
#include "test_clock.h"

#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One history row as the REST service returns it; the total is a QJsonValue so that a row can
// carry a number, a string or null.
QJsonObject point(const QString &tanggal, const QJsonValue &total)
{
    return {{u"tanggal"_s, tanggal}, {u"total_hasil"_s, total}};
}

// A local date and time; with no time given, it is the start of that day.
QDateTime at(QDate d, int h = 0, int m = 0)
{
    return QDateTime(d, QTime(h, m));
}

// Turns an invalid QDateTime, which the data rows use for "no bound", into an empty optional, so
// reload gets no bound at all rather than an invalid one.
std::optional<QDateTime> bound(const QDateTime &d)
{
    return d.isValid() ? std::optional(d) : std::nullopt;
}

// Tells history reads apart from profile reads by the REST path alone, whatever the query.
bool isHistory(const FakeRestRequest &r)
{
    return r.url.path().endsWith(u"/rest/v1/riwayat_total_hasil"_s);
}

// The history as a day per value, two days apart, from 1 May 2024.
QJsonArray history(const QList<double> &values)
{
    // For example, {100000, 300000, 250000} gives rows dated 2024-05-01, 2024-05-03 and
    // 2024-05-05.
    QJsonArray rows;
    for (int i = 0; i < values.size(); ++i)
        rows.append(point(QDate(2024, 5, 1).addDays(2 * i).toString(Qt::ISODate), values.at(i)));
    return rows;
}

} // namespace

class DashboardStaffChartTest : public QObject
{
    Q_OBJECT
private:
    // Parented to the test object, but deleted in cleanup after the backend built on its URL.
    FakeRest *_rest = nullptr;
    // The section is given the backend by reference, so _window has to be reset before _backend;
    // cleanup keeps that order.
    std::unique_ptr<Backend> _backend;
    std::unique_ptr<QWidget> _window;
    // Owned by _window through widget parenting; the raw pointer dangles once _window is reset or
    // replaced.
    DashboardStaffChart *_section = nullptr;
    QString _dir;

    // The section in a window of the given size, as the page lays it out: 16 px from the edges.
    DashboardStaffChart *open(QSize size, Backend *db = nullptr)
    {
        // A new window replaces any previous one and deletes the earlier section with it; auto
        // fill paints the background so that grabs are not transparent.
        _window = std::make_unique<QWidget>();
        _window->setAutoFillBackground(true);
        auto *col = new QVBoxLayout(_window.get());
        col->setContentsMargins(16, 16, 16, 16);
        // Uses the backend passed in when there is one, and otherwise the shared signed-in one.
        _section = new DashboardStaffChart(db ? *db : *_backend, _window.get());
        col->addWidget(_section);
        col->addStretch(1);
        _window->resize(size);
        _window->show();
        // QVERIFY returns from its enclosing function on failure, which cannot compile in a
        // function returning a pointer; the lambda takes that return, so open still hands back the
        // section.
        [&] { QVERIFY(QTest::qWaitForWindowExposed(_window.get())); }();
        return _section;
    }
    // Waits up to 10 s for the loading flag to drop after the reload.
    void reloadAndWait(std::optional<QDateTime> start = {}, std::optional<QDateTime> end = {})
    {
        _section->reload(start, end);
        QTRY_VERIFY_WITH_TIMEOUT(!_section->loading(), 10000);
    }
    void save(const QString &name)
    {
        QTest::qWait(250);   // past the 150 ms series animation
        const QString path = _dir + u"/staff_chart_"_s + name + u".png"_s;
        QVERIFY2(_window->grab().save(path), qPrintable(path));
    }
    QLabel *heading() const
    {
        // Finds the heading by its exact text, and returns null when no label carries it.
        for (QLabel *l : _section->findChildren<QLabel *>())
            if (l->text() == u"Grafik Total Hasil"_s)
                return l;
        return nullptr;
    }
    // Every day in view maps inside the plot area; returns how many were in view.
    int pointsInside()
    {
        LineChart *chart = _section->chart();
        if (!chart)
            return 0;
        // The plot rectangle is widened by half a pixel on every side so that a point lying
        // exactly on the border still counts as inside.
        const QRectF plot = chart->plotArea().adjusted(-0.5, -0.5, 0.5, 0.5);
        int shown = 0;
        for (int i = 0; i < _section->series().values.size(); ++i) {
            // pointPosition gives no position for days out of view; those are skipped and not
            // counted.
            const auto p = chart->pointPosition(i);
            if (!p)
                continue;
            ++shown;
            // The first point outside yields -1 - i, which is always negative: point 0 gives -1
            // and point 2 gives -3, so callers can tell a failure from a count and recover i.
            if (!plot.contains(*p))
                return -1 - i;
        }
        return shown;
    }

private slots:
    void initTestCase()
    {
        test_clock::hold();
        // Screenshots go under LORENTA_BUILD_DIR when it is set, and under the working directory
        // otherwise; mkpath also succeeds when the folder already exists.
        _dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(_dir));
    }
    void init()
    {
        // Each test function gets its own fake service and a backend signed in against its URL, so
        // the request list starts empty.
        _rest = new FakeRest(this);
        _backend = signedInFakeClient(_rest->url());
    }
    void cleanup()
    {
        _window.reset();
        _backend.reset();
        delete _rest;
    }

    // The signed-in user's rows of the period, both ends as dates; one point per date.
    void readsThePeriod()
    {
        // Three rows share 2024-05-10, one with its total given as a string; they add up to 200000
        // + 50000 + 275000 = 525000 for that date, while latestText keeps the last row's 275000.
        _rest->setHandler([](const FakeRestRequest &) {
            return FakeRestReply::rows({point(u"2024-05-01"_s, 100000), point(u"2024-05-10"_s, 200000),
                                        point(u"2024-05-10"_s, u"50000"_s), point(u"2024-05-10"_s, 275000)},
                                       200);
        });
        open({1280, 800});
        // "100 Hari Terakhir" keeps the time of day; the read asks by date all the same.
        _section->reload(at(QDate(2024, 5, 1), 14, 30), at(QDate(2024, 5, 10), 14, 30));
        QVERIFY(_section->loading());   // the spinner while the read runs
        QTRY_VERIFY_WITH_TIMEOUT(!_section->loading(), 10000);

        // One reload makes exactly one request, which carries the user filter, a date range and
        // ascending order on tanggal.
        QCOMPARE(_rest->requests().size(), 1);
        const FakeRestRequest &r = _rest->requests().first();
        QVERIFY(isHistory(r));
        // The key comes along for paging and is dropped from the rows again.
        QCOMPARE(r.values(u"select"_s), QStringList{u"tanggal,total_hasil,id"_s});
        QCOMPARE(r.values(u"user_id"_s), QStringList{u"eq."_s + QString::fromLatin1(kFakeUserId)});
        // Both 14:30 bounds arrive as plain dates, 1 May to 10 May.
        QCOMPARE(dateFilter(r, u"tanggal"_s), std::pair(QDate(2024, 5, 1), QDate(2024, 5, 10)));
        // Only the first order key is checked; any keys after the first comma are not.
        QCOMPARE(r.values(u"order"_s).value(0).section(u',', 0, 0), u"tanggal.asc.nullslast"_s);

        QCOMPARE(_section->series().days, (QStringList{u"2024-05-01"_s, u"2024-05-10"_s}));
        QCOMPARE(_section->series().values, (QList<double>{100000, 525000}));
        QCOMPARE(_section->latestText(), u"Rp 275.000"_s);   // the last point as read
        QVERIFY(!_section->showsNoData());
        QCOMPARE(_section->errorText(), QString());
        QCOMPARE(pointsInside(), 2);
    }

    void withoutBoundsNoDateFilter()
    {
        _rest->setHandler([](const FakeRestRequest &) { return FakeRestReply::rows({}); });
        open({1280, 800});
        // With no bounds, the request carries no tanggal parameter at all, and an empty answer
        // shows the no-data state with Rp 0.
        reloadAndWait();
        QCOMPARE(_rest->requests().size(), 1);
        QCOMPARE(_rest->requests().first().values(u"tanggal"_s), QStringList());
        QVERIFY(_section->showsNoData());
        QCOMPARE(_section->latestText(), u"Rp 0"_s);
        save(u"no_data"_s);
    }

    void nobodySignedIn()
    {
        // A backend with the fake service's options but no session: the section must send no
        // request and shows no data.
        Backend signedOut(fakeRestOptions(*_rest));
        open({1280, 800}, &signedOut);
        reloadAndWait();
        QVERIFY(_section->showsNoData());
        QCOMPARE(_section->latestText(), u"Rp 0"_s);
        QCOMPARE(_rest->requests().size(), 0);
        // The window goes before the local backend that the section refers to is destroyed at the
        // end of this function; cleanup would reset it too late.
        _window.reset();
    }

    // The history read fails: one point from the profile, dated by its last update and kept only
    // when that day's 00:00 lies inside the period.
    void fallbackToTheProfile_data()
    {
        QTest::addColumn<QJsonArray>("profile");   // empty: no row
        QTest::addColumn<int>("profileStatus");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("day");          // empty: "Tidak ada data"
        QTest::addColumn<QString>("latest");
        // Rows relative to today are built from app_clock::today.
        const QDate today = app_clock::today();
        const QDateTime none;
        // Builds a single profile row whose updated_at falls at 09:15 on the given day; the
        // expected point is dated that day.
        const auto edited = [](QDate d, const QJsonValue &total) {
            return QJsonArray{QJsonObject{{u"total_hasil"_s, total},
                                          {u"updated_at"_s, d.toString(Qt::ISODate) + u"T09:15:00.123"_s}}};
        };
        const QDate feb22(2024, 2, 22);
        QTest::newRow("all: the day of the last update")
            << edited(feb22, -195000) << 200 << none << none << u"2024-02-22"_s << u"-Rp 195.000"_s;
        QTest::newRow("a period that misses the day")
            << edited(feb22, 500000) << 200 << at(QDate(2024, 3, 1)) << at(QDate(2024, 3, 31)) << QString()
            << u"Rp 0"_s;
        // The start is 99 days back at 14:30, so that day's 00:00 lies before it and the point is
        // dropped; for 98 days back, 00:00 lies inside the period and the point stays.
        QTest::newRow("100 chosen at 14:30, a point 99 days back")
            << edited(today.addDays(-99), 500000) << 200 << at(today.addDays(-99), 14, 30) << at(today, 14, 30)
            << QString() << u"Rp 0"_s;
        QTest::newRow("100 chosen at 14:30, a point 98 days back")
            << edited(today.addDays(-98), 500000) << 200 << at(today.addDays(-99), 14, 30) << at(today, 14, 30)
            << today.addDays(-98).toString(Qt::ISODate) << u"Rp 500.000"_s;
        // The end is 29 February at 00:00, the same instant the point's day begins, so an end
        // equal to the day's start still includes it.
        QTest::newRow("month: its last day counts")
            << edited(QDate(2024, 2, 29), 10) << 200 << at(QDate(2024, 2, 1)) << at(QDate(2024, 2, 29))
            << u"2024-02-29"_s << u"Rp 10"_s;
        // A null total with a null updated_at still gives a point, dated today with the value 0.
        QTest::newRow("never edited: today, 0")
            << QJsonArray{QJsonObject{{u"total_hasil"_s, QJsonValue()}, {u"updated_at"_s, QJsonValue()}}} << 200
            << none << none << today.toString(Qt::ISODate) << u"Rp 0"_s;
        // No profile row, or a failed profile read, leaves the chart empty at Rp 0 while errorText
        // stays empty.
        QTest::newRow("no profile row") << QJsonArray() << 200 << none << none << QString() << u"Rp 0"_s;
        QTest::newRow("the profile read fails too") << QJsonArray() << 500 << none << none << QString() << u"Rp 0"_s;
    }
    void fallbackToTheProfile()
    {
        QFETCH(QJsonArray, profile);
        QFETCH(int, profileStatus);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, day);
        QFETCH(QString, latest);
        // The history read always fails here with 404, so every row goes to the profile; a
        // profileStatus other than 200 makes the profile read fail as well.
        _rest->setHandler([&](const FakeRestRequest &r) {
            if (isHistory(r))
                return FakeRestReply::error(404, u"relation \"public.riwayat_total_hasil\" does not exist"_s);
            if (profileStatus != 200)
                return FakeRestReply::error(profileStatus, u"koneksi putus"_s);
            return FakeRestReply::rows(profile);
        });
        open({1280, 800});
        reloadAndWait(bound(start), bound(end));

        // Exactly two requests are made: the failed history read, then the profile read keyed by
        // the user id.
        QCOMPARE(_rest->requests().size(), 2);
        const FakeRestRequest &p = _rest->requests().at(1);
        QVERIFY(p.url.path().endsWith(u"/rest/v1/profiles"_s));
        QCOMPARE(p.values(u"select"_s), QStringList{u"total_hasil,updated_at"_s});
        QCOMPARE(p.values(u"id"_s), QStringList{u"eq."_s + QString::fromLatin1(kFakeUserId)});
        QCOMPARE(_section->errorText(), QString());   // the series never fails
        QCOMPARE(_section->latestText(), latest);
        // An empty expected day means the no-data state and no days in the series.
        QCOMPARE(_section->showsNoData(), day.isEmpty());
        QCOMPARE(_section->series().days, day.isEmpty() ? QStringList() : QStringList{day});
    }

    // A newer reload's answer is shown even when the older one arrives later.
    void theNewestReadWins()
    {
        // Bounded reads are answered with 50 and the unbounded one with 800, so the answer to the
        // first, unbounded reload arrives after the answer to the second.
        _rest->setHandler([](const FakeRestRequest &r) {
            if (dateFilter(r, u"tanggal"_s).first.isValid())
                return FakeRestReply::rows({point(u"2024-05-02"_s, 222)}, 50);
            return FakeRestReply::rows({point(u"2021-03-04"_s, 111)}, 800);
        });
        // ClientReplies counts the answers the backend receives; waiting for two makes sure the
        // stale answer has also come in before the checks.
        ClientReplies replies(*_backend);
        open({1280, 800});
        _section->reload({}, {});
        _section->reload(at(QDate(2024, 5, 1)), at(QDate(2024, 5, 31)));
        QVERIFY(replies.waitFor(2));
        // Once both answers are in, loading is off and the series holds only the second reload's
        // single point.
        QVERIFY(!_section->loading());
        QCOMPARE(_section->series().days, QStringList{u"2024-05-02"_s});
        QCOMPARE(_section->latestText(), u"Rp 222"_s);
    }

    void sizesFollowTheWindow_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("headingPx");
        // The widths 599, 600, 1023 and 1024 test both breakpoints from either side; spacing is
        // per day in pixels, and height and heading size are in pixels.
        QTest::newRow("599 is a phone") << 599 << true << 46.0 << 300 << 16;
        QTest::newRow("600 is a tablet") << 600 << false << 38.0 << 320 << 18;
        QTest::newRow("1023 is a tablet") << 1023 << false << 38.0 << 320 << 18;
        QTest::newRow("1024 is a desktop") << 1024 << false << 34.0 << 360 << 18;
    }
    void sizesFollowTheWindow()
    {
        QFETCH(int, width);
        QFETCH(bool, phone);
        QFETCH(double, spacing);
        QFETCH(int, height);
        QFETCH(int, headingPx);
        _rest->setHandler([](const FakeRestRequest &) { return FakeRestReply::rows(history({100000, 300000, 250000})); });
        open({width, 800});
        reloadAndWait();
        // Phone, day spacing and height follow the width class, and the heading font changes with
        // them.
        QCOMPARE(_section->sizes().phone, phone);
        QCOMPARE(_section->sizes().daySpacing, spacing);
        QCOMPARE(_section->sizes().height, height);
        QVERIFY(_section->chart());
        QCOMPARE(heading()->font(), theme::font(headingPx, QFont::Bold));
        QCOMPARE(pointsInside(), 3);
    }

    // A change of size class redraws what is shown at the new sizes, without a read.
    void resizingRedrawsWithoutReading()
    {
        _rest->setHandler([](const FakeRestRequest &) { return FakeRestReply::rows(history({100000, 300000})); });
        open({1280, 800});
        reloadAndWait();
        QCOMPARE(_section->sizes().height, 360);
        // Dropping to 599 crosses into the phone class: the height goes from 360 to 300 and the
        // spacing to 46, while the request count stays at one and both points still fit.
        _window->resize(599, 800);
        QTRY_COMPARE(_section->sizes().height, 300);
        QCOMPARE(_section->sizes().daySpacing, 46.0);
        QCOMPARE(_rest->requests().size(), 1);
        QCOMPARE(pointsInside(), 2);
    }

    // 30 dates need 30 × 34 + 80 = 1,100 px on a desktop.
    void thirtyDatesScrollSideways_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("desktop narrower than 1,100") << 1060 << true;
        QTest::newRow("wide desktop") << 1400 << false;
    }
    void thirtyDatesScrollSideways()
    {
        QFETCH(int, width);
        QFETCH(bool, scrolls);
        QList<double> values;
        // The values vary with i % 7 and i % 3 so that the line rises and falls: i = 0 gives
        // 400000, i = 1 gives 355000, and i = 2 gives 310000.
        for (int i = 0; i < 30; ++i)
            values.append(400000 + 15000 * (i % 7) - 60000 * (i % 3));
        _rest->setHandler([&](const FakeRestRequest &) { return FakeRestReply::rows(history(values)); });
        // Both widths are desktop widths, so the spacing is 34; after the 16 px margins, the
        // section gets 1028 px in the first row, short of 1,100, and 1368 px in the second.
        open({width, 900});
        reloadAndWait();
        QCOMPARE(_section->series().days.size(), 30);
        QVERIFY(!_section->sizes().phone);
        QCOMPARE(_section->sizes().daySpacing, 34.0);
        QCOMPARE(_section->chart()->scrolls(), scrolls);
        QCOMPARE(_section->chart()->scrollBar()->isVisible(), scrolls);
        const int shown = pointsInside();
        // When the chart scrolls, only part of the 30 days is in view, more than 5 but fewer than
        // 30; otherwise all 30 are shown.
        QVERIFY2(scrolls ? shown > 5 && shown < 30 : shown == 30, qPrintable(QString::number(shown)));
        save(scrolls ? u"thirty_scrolling"_s : u"thirty_wide"_s);
    }

    // Every point lies inside the plot for the edge cases of the y range.
    void pointsInsideThePlot_data()
    {
        // A single value, all-negative values and mixed signs test the ends of the y range, and
        // the positive list is repeated at tablet and phone widths.
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QString>("shot");   // screenshot name, empty for none
        QTest::newRow("positive") << QList<double>{450000, 520000, 610000, 380000, 700000} << QSize(1280, 800)
                                  << u"positive"_s;
        QTest::newRow("positive on a tablet") << QList<double>{450000, 520000, 610000, 380000, 700000}
                                              << QSize(820, 1180) << u"positive_tablet"_s;
        QTest::newRow("positive on a phone") << QList<double>{450000, 520000, 610000, 380000, 700000}
                                             << QSize(390, 844) << u"positive_phone"_s;
        QTest::newRow("single positive") << QList<double>{250000} << QSize(1280, 800) << QString();
        QTest::newRow("single zero") << QList<double>{0} << QSize(1280, 800) << u"single_zero"_s;
        QTest::newRow("single negative") << QList<double>{-195000} << QSize(1280, 800) << QString();
        QTest::newRow("all negative") << QList<double>{-120000, -40000, -300000} << QSize(1280, 800) << QString();
        QTest::newRow("mixed") << QList<double>{-195000, 50000, 275000, 0, 410000} << QSize(1280, 800)
                               << u"mixed"_s;
    }
    void pointsInsideThePlot()
    {
        QFETCH(QList<double>, values);
        QFETCH(QSize, window);
        QFETCH(QString, shot);
        _rest->setHandler([&](const FakeRestRequest &) { return FakeRestReply::rows(history(values)); });
        open(window);
        reloadAndWait();
        // The series keeps the values as read, in order.
        QCOMPARE(_section->series().values, values);
        const int shown = pointsInside();
        // The failure message turns the negative result back into the index of the stray point, so
        // -3 is reported as point 2.
        QVERIFY2(shown > 0, qPrintable(u"point %1 lies outside the plot"_s.arg(-1 - shown)));
        // A chart that scrolls shows only some of its days, so the full count is checked only when
        // it does not scroll.
        if (!_section->chart()->scrolls())
            QCOMPARE(shown, int(values.size()));
        if (!shot.isEmpty())
            save(shot);
    }
};

QTEST_MAIN(DashboardStaffChartTest)
#include "dashboard_staff_chart.moc"
