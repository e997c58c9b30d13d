// The embedded icon set: every icon the app names is in the resources and parses, and a drawn
// icon takes the colour, size and place it is asked for.
#include "widget/icons.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

namespace {

// The bounding box of the pixels that are not fully transparent.
QRect inkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

class IconsTest final : public QObject {
    Q_OBJECT
private slots:
    void everyIconIsEmbedded()
    {
        // ExpandMore is the last enumerator.
        for (int i = 0; i <= int(AppIcon::ExpandMore); ++i) {
            const QString path = iconResource(AppIcon(i));
            QVERIFY2(QFile::exists(path), qPrintable(path));
            QVERIFY2(QSvgRenderer(path).isValid(), qPrintable(path));
            QVERIFY2(!inkBox(iconPixmap(AppIcon(i), Qt::black, 24, 1).toImage()).isEmpty(), qPrintable(path));
        }
    }

    void pixmapIsTintedAtTheAskedSize()
    {
        const QColor red(200, 10, 20);
        const QPixmap pm = iconPixmap(AppIcon::Calendar, red, 20, 2.0);
        QCOMPARE(pm.size(), QSize(40, 40));
        QCOMPARE(pm.devicePixelRatio(), 2.0);
        const QImage image = pm.toImage().convertToFormat(QImage::Format_ARGB32);
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QRgb px = image.pixel(x, y);
                if (qAlpha(px) == 255) {
                    ++opaque;
                    QCOMPARE(QColor(px), red);
                }
            }
        QVERIFY(opaque > 40);
    }

    void disabledLookIsFaded()
    {
        const QIcon icon = appIcon(AppIcon::Add, Qt::black, 24);
        const QImage normal = icon.pixmap(QSize(24, 24), 1.0).toImage();
        const QImage disabled = icon.pixmap(QSize(24, 24), 1.0, QIcon::Disabled).toImage();
        const QPoint centre(12, 12);   // inside the plus's crossing
        QCOMPARE(qAlpha(normal.pixel(centre)), 255);
        QVERIFY(qAlpha(disabled.pixel(centre)) < 128);
    }

    void paintedIconIsCentredInItsBox()
    {
        QImage image(60, 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintIcon(p, AppIcon::Menu, QRectF(10, 5, 40, 20), Qt::black);   // a 20 x 20 square at (20, 5)
        p.end();
        const QRect ink = inkBox(image);
        QVERIFY(!ink.isEmpty());
        QVERIFY2(QRect(20, 5, 20, 20).contains(ink), qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                                                                 .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())));
        QVERIFY(ink.width() >= 14);   // the bars span most of the square
    }
};

QTEST_MAIN(IconsTest)
#include "icons.moc"
