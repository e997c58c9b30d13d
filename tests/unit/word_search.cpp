/*
 * Checks word_search matching: the query is split on blanks, and each token must begin a word of
 * the text, later than the word the token before it matched. Regex signs in the query count as
 * literal characters, and non-ASCII letters count as word breaks. The item match tries the ID and
 * the name separately, never a mix of both.
 */
#include "model/word_search.h"

#include <QTest>

using namespace Qt::StringLiterals;

class WordSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void startOfWordSequence_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("match");
        QTest::newRow("word starts in order") << "Bawang Merah" << "ba me" << true;
        QTest::newRow("one word start") << "Bawang Merah" << "merah" << true;
        QTest::newRow("inside a word") << "Bawang Merah" << "wang" << false;
        QTest::newRow("out of order") << "Bawang Merah" << "merah bawang" << false;
        // Case and extra blanks are ignored, and a blank query matches any text.
        QTest::newRow("case and blanks ignored") << "Bawang Merah" << "  BA   Me " << true;
        QTest::newRow("blank query") << "Bawang Merah" << "   " << true;
        // A dash ends a word, so "SAY" starts one; "001" follows letters and starts none.
        QTest::newRow("ID code after a dash") << "USHABC-SAY001" << "say" << true;
        QTest::newRow("ID number inside a word") << "USHABC-SAY001" << "001" << false;
        // Each token needs its own later word start, so "ba ba" fails on one "Bawang".
        QTest::newRow("each token after the one before") << "Bawang" << "ba ba" << false;
        QTest::newRow("repeated word") << "Bawang Bawang" << "ba ba" << true;
        // "meri" must start after "mer"'s word, which "Merica" does.
        QTest::newRow("same start twice in one word") << "Merah Merica" << "mer meri" << true;
        // "." must match only a dot, so "105" does not match "1.5".
        QTest::newRow("dot taken literally") << "Gula 1.5 kg" << "1.5" << true;
        QTest::newRow("dot matches no other character") << "Gula 105 kg" << "1.5" << false;
        QTest::newRow("star taken literally") << "Bayam" << "x*" << false;
        QTest::newRow("brackets taken literally") << "Saus[pedas]" << "saus[pedas]" << true;
        QTest::newRow("backslash taken literally") << "Ukuran 1\\2" << "1\\2" << true;
        // "(pedas" matches after "Saus", but a lone "(" after a blank is expected to fail.
        QTest::newRow("open bracket after a word character") << "Saus(pedas)" << "(pedas" << true;
        QTest::newRow("lone bracket") << "Bayam (" << "(" << false;
        QTest::newRow("plus signs taken literally") << "Minyak C Goreng" << "c++" << false;
        // "é" is not a word character, so it begins a word right after "Caf".
        QTest::newRow("letters beyond ASCII are no word characters") << u"Caf\u00E9 Latte"_s << u"\u00E9"_s << true;
        // A line break ends the match: no token may continue across it.
        QTest::newRow("tokens do not cross a line break") << "Bawang\nMerah" << "ba me" << false;
    }
    void startOfWordSequence()
    {
        QFETCH(QString, text);
        QFETCH(QString, query);
        QFETCH(bool, match);
        QCOMPARE(word_search::matchStartOfWordSequence(text, query), match);
    }

    void itemMatch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("match");
        QTest::newRow("by name") << "ba me" << true;
        QTest::newRow("by ID") << "ushabc-say" << true;
        QTest::newRow("neither") << "merica" << false;
        // A query matches the ID or the name alone; tokens spread across both do not match.
        QTest::newRow("across ID and name") << "say bawang" << false;
    }
    void itemMatch()
    {
        QFETCH(QString, query);
        QFETCH(bool, match);
        QCOMPARE(word_search::isItemMatch(u"USHABC-SAY001"_s, u"Bawang Merah"_s, query), match);
    }
};

// The matching needs no application object.
QTEST_APPLESS_MAIN(WordSearchTest)
#include "word_search.moc"
