#pragma once

// The initials a drawer header shows in its avatar in place of a picture.

#include <QString>

namespace initials {

// The first letters of the first and the last word, upper case ("NAMA USAHA" → "NU"); one letter
// for one word, empty for an empty or blank name. A letter outside the basic plane stays whole.
QString initialsFrom(const QString &name);

} // namespace initials
