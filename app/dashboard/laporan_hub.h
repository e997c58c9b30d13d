#pragma once
// The "Laporan" tab of the business admin's dashboard: one card per report, each opening its
// report by the destination key.

#include "dashboard/ctx_x.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

struct LaporanEntry
{
    QString title;
    QString subtitle;
    QString key;   // the destination that opens the report
};

// The four reports, in the hub's order.
QList<LaporanEntry> laporanEntries();

// One card: a teal badge, the title, the subtitle and "Detail"; a click on the card or on
// "Detail" sends opened.
class LaporanCard final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LaporanCard)
public:
    LaporanCard(const QString &title, const QString &subtitle, const CtxX::Metrics &m, QWidget *parent = nullptr);

    QString title() const { return _title; }
    QPushButton *detailButton() const { return _detail; }

signals:
    void opened();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString _title;
    QPushButton *_detail;
};

// The hub: the cards one below the other; a card calls open with its entry's key.
QWidget *buildLaporanTab(const CtxX::Metrics &m, const std::function<void(const QString &key)> &open);
