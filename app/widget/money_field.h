#pragma once
// The money input of the input pages: digits regrouped with "." while typing, the caret kept after
// the digit just typed; an edit past the signed 64-bit range is refused and the text stays.

#include "model/transaksi_entry.h"

#include <QLineEdit>
#include <QString>

class MoneyField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyField)
public:
    explicit MoneyField(QWidget *parent = nullptr);

    // The text the field starts from (regrouped text, as stored).
    void setAmountText(const QString &text);
    QString amountText() const { return _accepted; }

signals:
    // A user edit changed the regrouped text.
    void amountEdited(const QString &text);

private:
    void _onEdited(const QString &text);

    ThousandSeparatorInputFormatter _formatter;
    QString _accepted;   // the text before the edit being handled
    int _caret = 0;      // the caret before that edit
};
