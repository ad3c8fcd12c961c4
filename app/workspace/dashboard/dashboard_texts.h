/*
 * Turkish display texts for the dashboard and its edit sheet, each returned fresh by an inline
 * function so every caller uses the same wording.
 */
#pragma once
// Texts of the dashboard, in one place.
#include <QString>

namespace tivu::dashboardtexts
{

// --- dashboard ---
inline QString dashboardTitle()
{
    return QStringLiteral("Pano");
}
inline QString editDashboard()
{
    return QStringLiteral("Panoyu düzenle");
}
inline QString allWidgetsHidden()
{
    return QStringLiteral("Tüm widget'lar gizli");
}
// Begins with a space because it is appended straight after a count, giving the number, a space
// and then the words.
inline QString tasksWaitingSuffix()
{
    return QStringLiteral(" görev bekliyor");
}
inline QString noWaitingTasks()
{
    return QStringLiteral("Bekleyen görev yok");
}
inline QString noUpcomingEvents()
{
    return QStringLiteral("Yaklaşan etkinlik yok");
}
inline QString noAgentsYet()
{
    return QStringLiteral("Henüz AI ajanın yok");
}

// --- dashboard sheet ---
inline QString sheetHint()
{
    return QStringLiteral("Sürükleyerek sırala, anahtarla göster/gizle");
}

} // namespace tivu::dashboardtexts
