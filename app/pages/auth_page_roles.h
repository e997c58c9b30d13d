#pragma once

// The roles a profile names, as AuthPage's screen, sign-in and registration compare them.

#include <QString>

namespace auth_page {

inline const QString kAdmin = QStringLiteral("admin_usaha");
inline const QString kStaff = QStringLiteral("staff");
inline const QString kPusat = QStringLiteral("admin_pusat");

} // namespace auth_page
