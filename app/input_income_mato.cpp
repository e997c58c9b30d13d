#include "input_income_mato.h"

#include "widget/placeholder.h"

InputIncomeMato::InputIncomeMato(QString idUsaha, QWidget *parent) : QWidget(parent), _idUsaha(std::move(idUsaha))
{
    setUpPlaceholder(this, QStringLiteral("Update Income Per Mato"), QStringLiteral("mato"), _idUsaha);
}
