#pragma once
// A page of help cards, one per guide, each with a button that opens the guide's link in the
// desktop's browser. It keeps no state and talks to no backend.

#include "model/helper_item.h"

#include <QList>
#include <QString>
#include <QWidget>

class HelperCard;
class QScrollArea;

class HelperPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HelperPage)
public:
    HelperPage(QList<HelperItem> items, QString title, QWidget *parent = nullptr);

    const QList<HelperItem> &items() const { return _items; }
    const QString &title() const { return _title; }
    QList<HelperCard *> cards() const { return _cards; }

    // Hands url to the desktop's URL handler; one nothing can open shows nothing. A card whose
    // link is empty (not set up in this build) shows a toast that says so instead.
    static void _openUrl(const QString &url);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _layoutCards();

    const QList<HelperItem> _items;
    const QString _title;
    QScrollArea *_scroll;
    QWidget *_grid;
    QList<HelperCard *> _cards;
    bool _compact = false;
};
