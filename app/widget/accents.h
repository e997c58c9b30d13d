#pragma once
// Accent colours of the settings and feedback pages, kept out of the pages until they find their
// place among the theme's roles.

#include <QColor>

namespace accent {

inline QColor headerRed() { return QColor(0xFFEF5350); }      // settings header and banner
inline QColor headerGlow() { return QColor(0x33EF5350); }
inline QColor success() { return QColor(0xFF43A047); }        // the "ok" snack bar
inline QColor successContainer() { return QColor(0xFFE8F5E9); }
inline QColor indigo() { return QColor(0xFF3949AB); }
inline QColor indigoContainer() { return QColor(0xFFE8EAF6); }
inline QColor signOut() { return QColor(0xFF1E2A39); }
inline QColor feedbackRed() { return QColor(0xFFFF5252); }    // feedback header card
inline QColor feedbackGlow() { return QColor(255, 0x8F, 0xA3, 89); }
inline QColor feedbackIcon() { return QColor(0xFFFF9AA7); }
inline QColor starOn() { return QColor(0xFFFFA000); }
inline QColor starOff() { return QColor(0xFF9E9E9E); }
inline QColor chipSelected() { return QColor(0xFFECFEFF); }
inline QColor chipSelectedOutline() { return QColor(0xFFFFF1F3); }
inline QColor fieldIdle() { return QColor(0xFFE5E7EB); }
inline QColor fieldFocus() { return QColor(0xFFFFC5CC); }

} // namespace accent
