/*
 * Tests fitPicture, which scales a picture up or down to fill an area on one axis, keeping its
 * aspect ratio, and centres it on the other axis. A zero-sized picture gives an empty rect.
 * renderPicturePdf throws std::runtime_error for a null QImage.
 */
#include "pdf/picture_pdf.h"

#include <QTest>

#include <stdexcept>

class PicturePdfTest : public QObject
{
    Q_OBJECT
private slots:
    void fit_data()
    {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<QRectF>("placed");
        // The area: A4 portrait inside 2 cm.
        QTest::newRow("a wide chart fills the width, centred upright")
            << QSizeF(2400, 800) << QRectF(56.69, 56.69 + (728.51 - 481.9 / 3) / 2, 481.9, 481.9 / 3);
        QTest::newRow("a tall picture fills the height")
            << QSizeF(100, 1000) << QRectF(56.69 + (481.9 - 72.851) / 2, 56.69, 72.851, 728.51);
        QTest::newRow("a small picture grows to fit") << QSizeF(10, 10) << QRectF(56.69, 56.69 + (728.51 - 481.9) / 2, 481.9, 481.9);
        QTest::newRow("nothing to place") << QSizeF(0, 10) << QRectF();
    }
    void fit()
    {
        QFETCH(QSizeF, picture);
        QFETCH(QRectF, placed);
        // 56.69 pt is 2 cm, and 481.9 × 728.51 is A4 less that margin on each side.
        const QRectF got = fitPicture(picture, QRectF(56.69, 56.69, 481.9, 728.51));
        // Each coordinate is compared within 1e-6 because the expected values are floating-point
        // sums.
        for (auto [a, b] : {std::pair(got.x(), placed.x()), std::pair(got.y(), placed.y()),
                            std::pair(got.width(), placed.width()), std::pair(got.height(), placed.height())})
            QVERIFY2(qAbs(a - b) < 1e-6, qPrintable(QStringLiteral("%1 != %2").arg(a).arg(b)));
    }

    void noPictureNoDocument()
    {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, renderPicturePdf(QImage()));
    }
};

QTEST_MAIN(PicturePdfTest)
#include "picture_pdf.moc"
