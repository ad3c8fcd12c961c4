#pragma once
// The walkie-talkie owner's sheet of speaking rights: everyone, or the members
// ticked; "Kaydet" sends them for the group.
#include <QString>

class QWidget;

namespace tivu
{

class Overlay;
struct TelsizInfo;

// Shows the sheet over from's window for group as info has it.
Overlay *showTelsizPermsSheet(QWidget *from, const QString &group, const TelsizInfo &info);

} // namespace tivu
