// Tab on the dashboards walks what the page shows top to bottom and, within a line, left to
// right, with the floating help button last; also after the window turns narrow.
#include "app_session.h"
#include "backend/backend.h"
#include "dashboard/dashboard_charts.h"
#include "dashboard/dashboard_staff.h"
#include "dashboard/dashboard_staff_income.h"
#include "dashboard/dashboard_usaha.h"
#include "dashboard/employee_detail_dialog.h"
#include "dashboard/employees_tab.h"
#include "fake_rest.h"
#include "fake_session.h"
#include "shell/lorenta_app.h"
#include "widget/floating_helper_button.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Twelve days of both charts, so that each shows its chart and export button, and two employees,
// whose cards come after the page.
FakeRestReply pageData(const FakeRestRequest &r)
{
    // For profile reads, an id filter of the form eq.<id> asks for the signed-in user's own row,
    // which is answered as a single object; any other profile query gets both employees of the
    // business as an array.
    if (r.url.path().endsWith(u"/profiles"_s)) {
        const auto person = [](const QString &id, const QString &nama) {
            return QJsonObject{{u"id"_s, id}, {u"nama"_s, nama}, {u"role"_s, u"pegawai"_s}, {u"id_usaha"_s, u"USH-TAB-TES-001"_s}};
        };
        const QJsonObject me = person(QString::fromLatin1(kFakeUserId), u"Ani"_s);
        if (r.values(u"id"_s).value(0).startsWith(u"eq."_s))   // the signed-in user's own row
            return {200, QJsonDocument(me).toJson(QJsonDocument::Compact), 0};
        return FakeRestReply::rows({me, person(u"00000000-0000-4000-8000-000000000002"_s, u"Budi"_s)});
    }
    // Anything that is neither a profile read nor a chart function gets an empty list.
    if (!r.url.path().contains(u"/rpc/grafik_"_s))
        return FakeRestReply::rows({});
    QJsonArray tanggal, nilai;
    // Twelve days, 1 to 12 March 2024, with values from 100000 to 155000 in steps of 5000.
    for (int i = 0; i < 12; ++i) {
        tanggal.append(QDate(2024, 3, 1).addDays(i).toString(Qt::ISODate));
        nilai.append(100000 + 5000 * i);
    }
    return {200, QJsonDocument(QJsonObject{{u"tanggal"_s, tanggal}, {u"nilai"_s, nilai}}).toJson(QJsonDocument::Compact), 0};
}

// Where w stands on the page as if nothing were scrolled: Tab scrolls what it reaches into view.
QRect unscrolled(QWidget *w)
{
    QWidget *top = w->window();
    QRect r(w->mapTo(top, QPoint()), w->size());
    // The loop climbs outward and each scroll area holding w replaces r, so the outermost one
    // decides; w's place in its content plus its viewport's position gives where w would sit with
    // that area unscrolled.
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *s = qobject_cast<QScrollArea *>(p); s && s->widget() && s->widget()->isAncestorOf(w))
            r = QRect(w->mapTo(s->widget(), QPoint()) + s->viewport()->mapTo(top, QPoint()), w->size());
    return r;
}

QString nameOf(QWidget *w)
{
    QString text;
    if (auto *b = qobject_cast<QAbstractButton *>(w))
        text = b->text();
    return QString::fromLatin1(w->metaObject()->className()) + u'(' + (text.isEmpty() ? w->objectName() : text) + u')';
}

} // namespace

class DashboardTabOrderTest : public QObject
{
    Q_OBJECT
private:
    FakeRest *_rest = nullptr;
    std::unique_ptr<Backend> _backend;
    // Created after the backend; cleanup resets it first.
    std::unique_ptr<LorentaApp> _app;

    // The widgets Tab reaches from start until it leaves root or comes back.
    static QList<QWidget *> walk(QWidget *root, QWidget *start)
    {
        // The window is activated so that focus calls take effect; each Tab goes to whatever holds
        // focus at that step.
        root->window()->activateWindow();
        start->setFocus(Qt::TabFocusReason);
        QList<QWidget *> walked{QApplication::focusWidget()};
        // At most 200 steps guard against a focus chain that never returns to start; the walk also
        // ends when focus is lost or moves out of root.
        for (int i = 0; i < 200; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *w = QApplication::focusWidget();
            if (!w || w == start || !root->isAncestorOf(w))
                break;
            walked << w;
        }
        return walked;
    }

private slots:
    void initTestCase() { app_session::idleBackend(); }
    void init()
    {
        _rest = new FakeRest(this);
        // Every request for both dashboards is answered by pageData.
        _rest->setHandler(pageData);
        _backend = signedInFakeClient(_rest->url());
        _app = std::make_unique<LorentaApp>();
    }
    void cleanup()
    {
        _app.reset();
        _backend.reset();
        delete _rest;
    }

    void tabFollowsTheScreen_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("resizedTo");   // empty: not resized
        // Three tabs, each at two sizes plus one narrowed run, make nine usaha rows; with the
        // widened chart row and staff and detail at two sizes each, there are fourteen rows in
        // all.
        for (int tab = 0; tab < 3; ++tab) {
            for (const QSize size : {QSize(1280, 800), QSize(390, 800)})
                QTest::addRow("usaha tab %d %dx%d", tab, size.width(), size.height())
                    << u"usaha"_s << tab << size << QSize();
            QTest::addRow("usaha tab %d narrowed", tab) << u"usaha"_s << tab << QSize(1280, 800) << QSize(390, 800);
        }
        QTest::newRow("usaha charts widened") << u"usaha"_s << 0 << QSize(390, 800) << QSize(1280, 800);
        for (const QSize size : {QSize(1280, 800), QSize(390, 800)}) {
            QTest::addRow("staff %dx%d", size.width(), size.height()) << u"staff"_s << 0 << size << QSize();
            QTest::addRow("detail %dx%d", size.width(), size.height()) << u"detail"_s << 0 << size << QSize();
        }
    }
    void tabFollowsTheScreen()
    {
        QFETCH(QString, page);
        QFETCH(int, tab);
        QFETCH(QSize, size);
        QFETCH(QSize, resizedTo);
        _app->window()->resize(size);
        _app->window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(_app->window()));
        QWidget *root = nullptr;
        QWidget *start = nullptr;
        if (page == u"usaha"_s) {
            auto *d = new Dashboardusaha(u"USH-TAB-TES-001"_s, u"Warung"_s, *_backend);
            _app->nav().push(d);
            // Only tabs other than 0 need a click on their nav button.
            if (tab)
                QTest::mouseClick(d->navButton(tab), Qt::LeftButton);
            // Whichever tab is showing, the test waits until its data has arrived, so that the
            // charts, or the two employee cards with their detail buttons, are in the focus chain.
            if (auto *charts = qobject_cast<DashboardCharts *>(d->tabContent()))
                QTRY_VERIFY_WITH_TIMEOUT(!charts->omzetBlock()->isLoading() && !charts->labaBlock()->isLoading(), 10000);
            if (auto *employees = qobject_cast<EmployeesTab *>(d->tabContent()))
                QTRY_VERIFY2_WITH_TIMEOUT(employees->detailButtons().size() == 2, qPrintable(employees->errorText()), 10000);
            root = d;
            start = d->menuButton();
        } else if (page == u"staff"_s) {
            auto *d = new DashboardStaff(app_session::idleBackend());
            _app->nav().push(d);
            QTRY_COMPARE_WITH_TIMEOUT(d->incomeSection()->state(), StaffIncomeSection::State::Message, 5000);
            root = d;
            start = d->menuButton();
        } else {
            auto *host = new QWidget;
            _app->nav().push(host);
            const QJsonObject data = employeeData(QJsonObject{{u"id"_s, u"00000000-0000-4000-8000-000000000001"_s},
                                                              {u"nama"_s, u"Sari"_s}, {u"skor_mato"_s, 10}});
            // The detail dialog is given the phone flag below 600 px; it is a window of its own,
            // so root is the dialog itself.
            auto *d = new EmployeeDetailDialog(app_session::idleBackend(), data, size.width() < 600, host);
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            root = d;
        }
        if (resizedTo.isValid())
            _app->window()->resize(resizedTo);
        // Lets the resize and the relayout settle before the walk.
        QTest::qWait(300);
        // Without a menu button, as on the detail dialog, the walk starts at the first visible
        // widget after root in the focus chain that accepts Tab.
        if (!start) {
            for (start = root->nextInFocusChain(); !(start->focusPolicy() & Qt::TabFocus) || !start->isVisible();)
                start = start->nextInFocusChain();
        }
        const QList<QWidget *> walked = walk(root, start);
        QStringList names;
        for (QWidget *w : walked)
            names << nameOf(w);
        // The walk's names serve as failure text; every visible, enabled widget in root's window
        // that takes Tab and has no focus proxy must have been reached.
        const QString order = names.join(u", "_s);
        // Tab reaches everything the page offers.
        for (QWidget *w : root->findChildren<QWidget *>())
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy()
                && w->window() == root->window())
                QVERIFY2(walked.contains(w), qPrintable(nameOf(w) + u" not in "_s + order));
        // The scrolling body comes before what it holds and takes no place of its own.
        QList<QWidget *> placed;
        // Only widgets with no walked descendant are placed, so a container that takes focus
        // before its contents is left out of the position checks.
        for (QWidget *w : walked)
            if (std::ranges::none_of(walked, [w](QWidget *v) { return v != w && w->isAncestorOf(v); }))
                placed << w;
        QVERIFY(!placed.isEmpty());
        // The floating help button must come last and is then dropped, because it floats over the
        // page instead of sitting in its lines.
        if (auto *help = root->findChild<FloatingHelperButton *>()) {
            QCOMPARE(placed.last(), help);
            placed.removeLast();
        }
        for (qsizetype i = 1; i < placed.size(); ++i) {
            const QRect a = unscrolled(placed[i - 1]), b = unscrolled(placed[i]);
            // Two rectangles share a line when their vertical ranges overlap; the next one must
            // then start to the right of the previous one, and otherwise lie entirely below it.
            const bool sameLine = b.top() < a.bottom() && a.top() < b.bottom();
            QVERIFY2(sameLine ? b.left() > a.right() : b.top() > a.bottom(),
                     qPrintable(nameOf(placed[i - 1]) + u" before "_s + nameOf(placed[i]) + u" in "_s + order));
        }
    }
};

QTEST_MAIN(DashboardTabOrderTest)
#include "dashboard_tab_order.moc"
