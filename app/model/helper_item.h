#pragma once
// The guides of a help page: their kinds, one entry per guide, and how many card columns a body
// width gets.

#include <QList>
#include <QMetaType>
#include <QString>

enum class HelperType { text, video };

struct HelperItem
{
    QString title;
    QString description;
    QString url;   // the guide's link; empty: not set up, its button says so
    HelperType type = HelperType::text;
    bool operator==(const HelperItem &) const = default;
};
Q_DECLARE_METATYPE(HelperItem)

namespace helper {

// "HelperType." followed by the value's name.
QString typeText(HelperType type);
// "Panduan Video" for a video guide, "Panduan Teks" for any other.
QString typeLabel(HelperType type);

struct Grid
{
    int columns = 1;
    int sideMargin = 16;
    int cardHeight = 170;
    bool compact = true;   // the smaller card of one-column bodies
    bool operator==(const Grid &) const = default;
};
inline constexpr int kGridTop = 28;
inline constexpr int kGridBottom = 16;
inline constexpr int kGridGap = 16;

// 3 columns from 1200 px of body width, 2 from 800, else 1 compact column.
Grid gridFor(int bodyWidth);

} // namespace helper
