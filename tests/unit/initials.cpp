/*
 * Checks initialsFrom against a table of names, each paired with its expected initials: the first
 * letters of the first and last whitespace-separated words, uppercased, one letter for a single
 * word and an empty string for empty or blank input.
 */
#include "model/initials.h"

#include <QTest>

using namespace Qt::StringLiterals;
using initials::initialsFrom;

class InitialsTest : public QObject
{
    Q_OBJECT
private slots:
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << u"NAMA USAHA"_s << u"NU"_s;
        QTest::newRow("one word") << u"lorenta"_s << u"L"_s;
        QTest::newRow("three words, extra blanks") << u"  siti \t nur   aisyah "_s << u"SA"_s;
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks only") << u"   "_s << QString();
        // A letter outside the basic plane must come through whole, not as half a surrogate pair.
        QTest::newRow("letter outside the basic plane") << u"\U0001D400ndi Budi"_s << u"\U0001D400B"_s;
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, initials);
        QCOMPARE(initialsFrom(name), initials);
    }
};

QTEST_APPLESS_MAIN(InitialsTest)
#include "initials.moc"
