#pragma once
#include <QString>

namespace tivu::test
{
// Points the built-in server host at a local server for one test.
void setDefaultHost(const QString &host);
void resetDefaultHost();
// The same for the update host and the download's silence limit.
void setUpdateHost(const QString &host);
void setUpdateStallMs(int ms);
void resetUpdateHost();
} // namespace tivu::test
