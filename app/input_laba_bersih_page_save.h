#pragma once
// The net-profit save's backend step, apart from the page so that its benchmark runs the same
// requests: the range's three recaps read side by side, one row per day built from them and the
// fixed costs, then the one call that replaces the range's rows.

#include "backend/backend.h"
#include "model/laba_bersih.h"

#include <QCoro/QCoroTask>

// A recap of one business and range; the recaps have no id, so the rows page under their day.
QueryBuilder labaBersihRecapQuery(Backend &db, const QString &recap, const QString &columns, const QString &idUsaha,
                                  const laba_bersih::Range &range);

// The number of days stored (the rows sent when the answer is no number). Throws what a read, the
// row building or the call throws; nothing is stored unless the call succeeds. The call carries an
// ID and the newest save of the range read with the recaps: a save of the range stored since
// refuses it (code 40001), so a save that arrives late never puts older rows back.
QCoro::Task<qint64> simpanLabaBersih(Backend &db, QString idUsaha, laba_bersih::Range range,
                                     laba_bersih::FixedCosts costs);
