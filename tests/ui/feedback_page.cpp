// The feedback form offscreen: its checks on pressing send, the description's cap and counter, the
// stars and chips, and screenshots at three window sizes for review.
#include "feedbackPage.h"
#include "app_session.h"
#include "ui_probe.h"
#include "widget/helper_card.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

class FeedbackPageUiTest : public QObject
{
    Q_OBJECT
private:
    // Rebuilt in init for each test and dropped in cleanup; screenshots replaces it with one given
    // a business id.
    std::unique_ptr<FeedbackPage> _page;

    QLabel *label(const char *name) const { return _page->findChild<QLabel *>(QString::fromLatin1(name)); }
    QPlainTextEdit *message() const { return _page->findChild<QPlainTextEdit *>(u"message"_s); }

private slots:
    void initTestCase() { app_session::idleBackend(); }
    // Shown at 800 × 900 and waited on until exposed, so isVisible() on the error labels reflects
    // what is on screen.
    void init()
    {
        _page = std::make_unique<FeedbackPage>(QString(), app_session::idleBackend());
        _page->resize(800, 900);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
    }
    void cleanup() { _page.reset(); }

    void validation_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("subjectError");   // "": none shown
        QTest::addColumn<QString>("messageError");
        // Going by the rows, both texts are trimmed before the checks: blanks count as an empty
        // subject, "   123456789   " has nine characters and fails, and " 1234567890 " has ten and
        // passes.
        QTest::newRow("subject of blanks") << u"   "_s << u"Cukup panjang sekali"_s << u"Wajib diisi"_s << QString();
        QTest::newRow("nine characters plus blanks")
            << u"Judul"_s << u"   123456789   "_s << QString() << u"Minimal 10 karakter"_s;
        QTest::newRow("ten characters") << u"Judul"_s << u" 1234567890 "_s << QString() << QString();
        QTest::newRow("both missing") << QString() << QString() << u"Wajib diisi"_s << u"Minimal 10 karakter"_s;
    }
    void validation()
    {
        QFETCH(QString, subject);
        QFETCH(QString, description);
        QFETCH(QString, subjectError);
        QFETCH(QString, messageError);
        // Texts are set directly rather than typed, so only the press of send can bring up the
        // errors.
        _page->findChild<QLineEdit *>(u"subject"_s)->setText(subject);
        message()->setPlainText(description);
        // Nothing is checked while typing.
        QVERIFY(!label("subjectError")->isVisible());
        QVERIFY(!label("messageError")->isVisible());
        _page->findChild<QPushButton *>(u"sendFeedback"_s)->click();
        QCOMPARE(label("subjectError")->isVisible(), !subjectError.isEmpty());
        QCOMPARE(label("messageError")->isVisible(), !messageError.isEmpty());
        if (!subjectError.isEmpty())
            QCOMPARE(label("subjectError")->text(), subjectError);
        if (!messageError.isEmpty())
            QCOMPARE(label("messageError")->text(), messageError);
        // A valid form goes on to the sign-in check; nobody is signed in here.
        const QString toast = takeTopToast(subjectError.isEmpty() && messageError.isEmpty() ? 5000 : 300);
        QCOMPARE(toast, subjectError.isEmpty() && messageError.isEmpty() ? u"Anda belum login"_s : QString());
    }

    void capAndCounter_data()
    {
        QTest::addColumn<int>("pasted");
        QTest::addColumn<int>("kept");
        QTest::newRow("empty") << 0 << 0;
        QTest::newRow("typed") << 12 << 12;
        QTest::newRow("at the cap") << 2000 << 2000;
        // A 2001-character insert is cut to 2000.
        QTest::newRow("a 2,001-character paste") << 2001 << 2000;
    }
    void capAndCounter()
    {
        QFETCH(int, pasted);
        QFETCH(int, kept);
        message()->setFocus();
        message()->insertPlainText(QString(pasted, u'x'));
        QCOMPARE(message()->toPlainText().size(), kept);
        // The counter takes the form "n / 2000", e.g. "12 / 2000" after 12 characters.
        QCOMPARE(label("counter")->text(), QString::number(kept) + u" / 2000"_s);
        if (kept == 2000) {
            // Typing stops at the cap, at the end and in the middle alike.
            QTest::keyClicks(message(), u"yz"_s);
            message()->moveCursor(QTextCursor::Start);
            QTest::keyClicks(message(), u"yz"_s);
            QCOMPARE(message()->toPlainText(), QString(2000, u'x'));
            QCOMPARE(label("counter")->text(), u"2000 / 2000"_s);
        }
    }

    void headerPill_data()
    {
        QTest::addColumn<QString>("idUsaha");
        QTest::addColumn<QString>("shown");
        // An empty business id shows a dash in the pill. In both rows the email label reads "Tidak
        // diketahui" with the idle backend.
        QTest::newRow("none") << QString() << u"ID Usaha: -"_s;
        QTest::newRow("given") << u"USH-ABC-DEF-001"_s << u"ID Usaha: USH-ABC-DEF-001"_s;
    }
    void headerPill()
    {
        QFETCH(QString, idUsaha);
        QFETCH(QString, shown);
        FeedbackPage page(idUsaha, app_session::idleBackend());
        QCOMPARE(page.findChild<QLabel *>(u"headerPill"_s)->text(), shown);
        QCOMPARE(page.findChild<ElidedLabel *>(u"headerEmail"_s)->text(), u"Tidak diketahui"_s);
    }

    void starsAndChips()
    {
        QList<QToolButton *> stars;
        // Stars are the tool buttons whose tooltip starts with a digit; five are expected, along
        // with four chips named "chip".
        for (QToolButton *b : _page->findChildren<QToolButton *>())
            if (!b->toolTip().isEmpty() && b->toolTip().front().isDigit())
                stars << b;
        QCOMPARE(stars.size(), 5);
        QList<QPushButton *> chips = _page->findChildren<QPushButton *>(u"chip"_s);
        QCOMPARE(chips.size(), 4);
        QCOMPARE(chips.first()->text(), u"Kesalahan Sistem"_s);
        // The first chip starts checked. Clicking another chip twice leaves it checked, with
        // exactly one chip checked overall.
        QVERIFY(chips.first()->isChecked());
        chips[2]->click();
        chips[2]->click();   // pressing the selected chip keeps it
        int checked = 0;
        for (QPushButton *c : chips)
            checked += c->isChecked();
        QCOMPARE(checked, 1);
        QVERIFY(chips[2]->isChecked());
        // A larger icon marks a filled star.
        stars[3]->click();
        // Clicking the fourth star gives it the 33 px filled icon while the fifth stays at 30 px.
        // Clicking the second star then takes the third back to 30 px, so lowering the rating
        // empties the stars above it.
        QCOMPARE(stars[3]->iconSize(), QSize(33, 33));
        QCOMPARE(stars[4]->iconSize(), QSize(30, 30));
        stars[1]->click();
        QCOMPARE(stars[1]->iconSize(), QSize(33, 33));
        QCOMPARE(stars[2]->iconSize(), QSize(30, 30));
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x800") << QSize(1280, 800);
        QTest::newRow("820x1180") << QSize(820, 1180);
        QTest::newRow("390x844") << QSize(390, 844);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        _page.reset();
        // Rebuilt with a business id so the header pill shows it in the pictures.
        _page = std::make_unique<FeedbackPage>(u"USH-ABC-DEF-001"_s, app_session::idleBackend());
        _page->resize(size);
        _page->show();
        QVERIFY(QTest::qWaitForWindowExposed(_page.get()));
        _page->findChild<QLineEdit *>(u"subject"_s)->setText(u"Total hasil tidak sesuai"_s);
        _page->findChild<QPushButton *>(u"sendFeedback"_s)->click();   // shows the description's message
        takeTopToast(300);
        // The 50 ms wait lets pending layout and painting run before the grab.
        QTest::qWait(50);
        // Pictures go to LORENTA_BUILD_DIR/screenshots, or to screenshots under the working
        // directory when the variable is unset. They are named by data tag, e.g.
        // feedback_390x844.png.
        const QString dir = qEnvironmentVariable("LORENTA_BUILD_DIR", QDir::currentPath()) + u"/screenshots"_s;
        QVERIFY(QDir().mkpath(dir));
        const QImage img = _page->grab().toImage();
        QVERIFY(img.save(dir + u"/feedback_"_s + QString::fromLatin1(QTest::currentDataTag()) + u".png"_s));
        // Nothing sticks out on the right: the form card ends inside the page.
        const QWidget *form = _page->findChild<QWidget *>(u"feedbackForm"_s);
        // The form's top-right corner is mapped into page coordinates, and its x must not pass the
        // width given by the row.
        QVERIFY(form->mapTo(_page.get(), QPoint(form->width(), 0)).x() <= size.width());
    }
};

QTEST_MAIN(FeedbackPageUiTest)
#include "feedback_page.moc"
