#pragma once
#include <QString>

namespace tivu::test
{
// Points the built-in server host at a local server for one test.
void setDefaultHost(const QString &host);
void resetDefaultHost();
} // namespace tivu::test
