// The navigator a widget finds from where it sits, the drawers' destinations and back guards set
// before the page is pushed.
#include "widget/navigator.h"

#include "await_task.h"

#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

using namespace Qt::StringLiterals;

// Each slot checks one part of Navigator: finding it from a widget, opening destinations by key,
// and running back guards.
class NavigatorTest : public QObject
{
    Q_OBJECT
private slots:
    void ofFollowsThePage_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("found");
        QTest::newRow("the page") << u"page"_s << true;
        QTest::newRow("a label on the page") << u"child"_s << true;
        QTest::newRow("a dialog of the page") << u"dialog"_s << true;
        QTest::newRow("the page below the top") << u"below"_s << true;
        QTest::newRow("a page popped") << u"popped"_s << false;
        QTest::newRow("a label on a popped page") << u"poppedChild"_s << false;
        QTest::newRow("the stack itself") << u"stack"_s << false;
        QTest::newRow("a window of its own") << u"loose"_s << false;
        QTest::newRow("nothing") << u"null"_s << false;
    }
    void ofFollowsThePage()
    {
        QFETCH(QString, where);
        QFETCH(bool, found);
        // A fresh stack and navigator per row, so no row sees pages left by another.
        QStackedWidget stack;
        Navigator nav(&stack);
        auto *below = new QWidget;
        auto *page = new QWidget;
        // Pushed first, so it ends up below the top page and still counts as on the stack.
        nav.push(below);
        nav.push(page);
        auto *child = new QLabel(page);
        auto *dialog = new QDialog(page);
        auto *popped = new QWidget;
        auto *poppedChild = new QLabel(popped);
        // Pushed and then popped, so it still exists but is no longer on the stack; QVERIFY
        // requires pop() to report success.
        nav.push(popped);
        QVERIFY(nav.pop());
        QWidget loose;
        const QHash<QString, QWidget *> widgets{{u"page"_s, page},     {u"child"_s, child},
                                                {u"dialog"_s, dialog}, {u"below"_s, below},
                                                {u"popped"_s, popped}, {u"poppedChild"_s, poppedChild},
                                                {u"stack"_s, &stack},  {u"loose"_s, &loose},
                                                {u"null"_s, nullptr}};
        // Pages still on the stack, their child widgets and dialogs parented to them lead to nav;
        // a popped page, the stack widget itself, an unrelated window and null give nullptr.
        QCOMPARE(Navigator::of(widgets.value(where)), found ? &nav : nullptr);
    }

    void destinationsOpenByKey()
    {
        QStackedWidget stack;
        Navigator nav(&stack);
        nav.push(new QWidget);
        // A destination is a function that gets the navigator and the open() arguments; this one
        // pushes a label showing the idUsaha value.
        nav.setDestinations({{u"trx"_s, [](Navigator &n, const QVariantMap &args) {
                                  auto *p = new QLabel(args.value(u"idUsaha"_s).toString());
                                  n.push(p);
                              }}});
        // An unknown key makes open() return false and pushes nothing, so depth stays 1.
        QVERIFY(!nav.open(u"stok"_s, {{u"idUsaha"_s, u"USH-1"_s}}));
        QCOMPARE(nav.depth(), 1);
        QVERIFY(nav.open(u"trx"_s, {{u"idUsaha"_s, u"USH-1"_s}}));
        QCOMPARE(nav.depth(), 2);
        auto *shown = qobject_cast<QLabel *>(nav.current());
        QVERIFY(shown);
        QCOMPARE(shown->text(), u"USH-1"_s);
    }

    void guardSetBeforeThePushHolds_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("stays") << false;
        QTest::newRow("leaves") << true;
    }
    void guardSetBeforeThePushHolds()
    {
        QFETCH(bool, answer);
        QStackedWidget stack;
        Navigator nav(&stack);
        nav.push(new QWidget);
        auto *page = new QWidget;
        int asked = 0;
        // The guard is attached to the page before push(); the test checks that push() keeps it.
        Navigator::setBackGuard(page, [&]() -> QCoro::Task<bool> {
            ++asked;
            co_return answer;
        });
        nav.push(page);
        // maybePop() is a coroutine; awaitTask drives it to completion, and it asks the guard
        // exactly once.
        awaitTask(nav.maybePop());
        QCOMPARE(asked, 1);
        // Answer false keeps the page on the stack; answer true lets it be popped.
        QCOMPARE(nav.contains(page), !answer);
    }
};

QTEST_MAIN(NavigatorTest)
#include "navigator.moc"
