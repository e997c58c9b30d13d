#pragma once
// The money input of the input pages: digits regrouped with "." while typing, the caret kept after
// the digit just typed; an edit past the signed 64-bit range is refused and the text stays.

#include "model/transaksi_entry.h"

#include <QLineEdit>
#include <QString>

#include <functional>

class MoneyField final : public QLineEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MoneyField)
public:
    // The value the field takes when an edit turns `before` into `after`.
    using EditRule = std::function<FieldEdit(const FieldEdit &before, const FieldEdit &after)>;

    // The sales input's rule (ThousandSeparatorInputFormatter).
    explicit MoneyField(QWidget *parent = nullptr);
    MoneyField(EditRule rule, QWidget *parent);

    // The text the field starts from (regrouped text, as stored).
    void setAmountText(const QString &text);
    QString amountText() const { return _accepted; }

signals:
    // A user edit changed the regrouped text.
    void amountEdited(const QString &text);

private:
    void _onEdited(const QString &text);

    EditRule _rule;
    QString _accepted;   // the text before the edit being handled
    int _caret = 0;      // the caret before that edit
};
