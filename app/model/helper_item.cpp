/*
 * Maps guide kinds to fixed texts and picks a card grid for a body width.
 */
#include "model/helper_item.h"

using namespace Qt::StringLiterals;

namespace helper {

QString typeText(HelperType type)
{
    return type == HelperType::video ? u"HelperType.video"_s : u"HelperType.text"_s;
}

QString typeLabel(HelperType type)
{
    return type == HelperType::video ? u"Panduan Video"_s : u"Panduan Teks"_s;
}

// Widest first: 1000 px gets two columns, 799 px one compact column.
Grid gridFor(int bodyWidth)
{
    if (bodyWidth >= 1200)
        return {3, 64, 200, false};
    if (bodyWidth >= 800)
        return {2, 40, 200, false};
    return {1, 16, 170, true};
}

} // namespace helper
