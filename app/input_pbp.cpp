#include "input_pbp.h"

#include "widget/placeholder.h"

InputPBP::InputPBP(QString idUsaha, QWidget *parent) : QWidget(parent), _idUsaha(std::move(idUsaha))
{
    setUpPlaceholder(this, QStringLiteral("Input Persedian Bahan Pokok"), QStringLiteral("pbp"), _idUsaha);
}
