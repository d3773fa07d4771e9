#pragma once
// Readable QString values in failure messages.
#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &aText, std::ostream *aOut) { *aOut << '"' << aText.toStdString() << '"'; }
QT_END_NAMESPACE
