#pragma once
// The staff dashboard's income section: a spinner while the row is read, the failure or the
// missing row as text, or "Pendapatan Saya" with the summary card and the detailed breakdown.
// A change of width only lays the figures out again.

#include "model/staff_income.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

class StaffIncomeSection final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StaffIncomeSection)
public:
    enum class State { Loading, Message, Figures };

    explicit StaffIncomeSection(QWidget *parent = nullptr);

    void showLoading();
    void showMessage(const QString &text);   // a failure, or "Data pendapatan tidak ditemukan"
    void showFigures(const staff_income::Figures &figures);
    // Phones stack the breakdown's facts; wider windows set them side by side.
    void setPhone(bool phone);

    State state() const { return _state; }
    QString message() const { return _message; }
    // What is shown, by label: the card's tiles, the breakdown's lines and its facts in order.
    QMap<QString, QString> tiles() const { return _tiles; }
    QMap<QString, QString> lines() const { return _lines; }
    QStringList facts() const { return _facts; }

private:
    void _rebuild();
    QWidget *_summaryCard(const staff_income::Figures &f);
    QWidget *_summaryItem(const QString &label, double value, int icon, bool emphasize = false);
    QWidget *_detailBreakdown(const staff_income::Figures &f);

    QVBoxLayout *_col;
    QWidget *_content = nullptr;
    State _state = State::Loading;
    QString _message;
    std::optional<staff_income::Figures> _figures;
    bool _phone = false;
    QMap<QString, QString> _tiles;
    QMap<QString, QString> _lines;
    QStringList _facts;
};
