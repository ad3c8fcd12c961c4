/*
 * Holds the Turkish texts of the agents page and the agent dialog as inline functions returning
 * string literals.
 */
#pragma once
// Texts of the agents pages, in one place.
#include <QString>

namespace tivu::agentstexts
{

// --- used by several workspace pages ---
inline QString agentsTitle()
{
    return QStringLiteral("AI Ajanlarım");
}

// --- agent dialog ---
inline QString agentNameHint()
{
    return QStringLiteral("Ajan adı (ör. Finans Asistanı)");
}
inline QString agentPromptHint()
{
    return QStringLiteral("Ne konuda uzmanlaşsın? (ör. \"Sen bir finans asistanısın, bütçe "
                          "ve harcama konularında yardımcı olursun\")");
}
inline QString agentIcon()
{
    return QStringLiteral("İkon");
}
inline QString editAgent()
{
    return QStringLiteral("Ajanı düzenle");
}
inline QString newAgent()
{
    return QStringLiteral("Yeni AI Ajanı");
}
inline QString deleteAgentQuestion(const QString &name)
{
    // The name is wrapped in double quotes ahead of the question, e.g. Finans becomes "Finans"
    // silinsin mi?.
    return QLatin1Char('"') + name + QStringLiteral("\" silinsin mi?");
}
inline QString deleteAgentText()
{
    // Shown under the delete question, because deleting an agent also removes its chat history.
    return QStringLiteral("Bu ajanla olan sohbet geçmişi de silinir.");
}

// --- agents page ---
inline QString noAgents()
{
    return QStringLiteral("Henüz kendi AI ajanın yok");
}
inline QString noAgentsHint()
{
    return QStringLiteral("Finans, satış, hukuk... kendi uzman asistanını oluştur");
}
inline QString addAgent()
{
    // Used both as the floating button's tooltip and as its visible label.
    return QStringLiteral("Ajan");
}

} // namespace tivu::agentstexts
