#pragma once
// The centred block of an empty search or starred list: a large dim icon,
// 14 px, a grey line and optionally a smaller grey line under it.
#include <QString>

class QWidget;

namespace tivu
{

QWidget *emptyBlock(const QString &icon, const QString &text, const QString &hint, QWidget *parent);

} // namespace tivu
