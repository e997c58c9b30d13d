#pragma once
// The range badge of the income-per-mato pages: "Rentang aktif: N hari • minimal 30 hari" in a
// pill, orange with a warning icon under 30 days, green with a check mark from 30 on. Advice only.

#include <QFrame>

#include <optional>

class QLabel;

class RangeBadge final : public QFrame
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RangeBadge)
public:
    explicit RangeBadge(QWidget *parent = nullptr);

    // The days of the range, both ends counted; none hides the badge.
    void setDays(std::optional<qint64> days);
    std::optional<qint64> days() const { return _days; }
    QString text() const;
    bool isOk() const;   // green

private:
    std::optional<qint64> _days;
    QLabel *_icon = nullptr;
    QLabel *_text = nullptr;
};
