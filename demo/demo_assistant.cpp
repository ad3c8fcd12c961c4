// The assistant of the demo: every text gets a reply a moment later, each
// reply showing the next kind of block, so every card can be seen; chat
// summaries and meeting notes arrive in the assistant's chat. AI agents of the
// workspace answer in their own chats with plain text.
#include "demo/demo_account.h"

#include <QDateTime>
#include <QTimer>

namespace tivu::test
{

using nlohmann::json;

namespace
{

std::string str(const QString &text)
{
    return text.toStdString();
}

} // namespace

// The order here is the order in which replies rotate through the blocks. ACTION, being last, is
// also the fallback case in assistantBlock.
const QStringList &DemoAccount::assistantBlockKinds()
{
    static const QStringList kinds = {QStringLiteral("TEXT"),       QStringLiteral("CARD"),
                                      QStringLiteral("MAP"),        QStringLiteral("ROUTE"),
                                      QStringLiteral("HOTEL"),      QStringLiteral("WEATHER"),
                                      QStringLiteral("IMAGE"),      QStringLiteral("EVENT"),
                                      QStringLiteral("NAVIGATION"), QStringLiteral("ACTION")};
    return kinds;
}

json DemoAccount::assistantBlock(int index, const QString &question) const
{
    // The index wraps, so 12 gives 12 % 10 = 2, which is MAP.
    const QString kind = assistantBlockKinds().at(index % assistantBlockKinds().size());
    // Only the first 80 characters of the question are quoted, and only the TEXT block uses them.
    const std::string asked = str(question.left(80));
    if (kind == u"TEXT")
        return {{"type", "TEXT"},
                {"text", "Merhaba! Ben QIRO. \"" + asked +
                             "\" dedin; bunu birlikte halledebiliriz. Sorularına sırayla kart, harita, "
                             "hava durumu ve daha fazlasıyla cevap vereceğim."}};
    if (kind == u"CARD")
        return {{"type", "CARD"},
                {"title", "Galata Kulesi"},
                {"subtitle", "Beyoğlu, İstanbul"},
                {"text", "Şehrin en güzel manzaralarından biri."},
                {"status", "09:00 – 22:00"},
                {"distance", "1,2 km"},
                {"actions",
                 {{{"label", "Yol tarifi"},
                   {"action", "navigate"},
                   {"data", {{"lat", 41.0256}, {"lng", 28.9742}, {"title", "Galata Kulesi"}}}},
                  {{"label", "Başka yer öner"}, {"action", "ask"}}}}};
    if (kind == u"MAP")
        return {{"type", "MAP"}, {"title", "Kadıköy İskelesi"}, {"lat", 40.9920}, {"lng", 29.0230}};
    if (kind == u"ROUTE")
        return {{"type", "ROUTE"},
                {"title", "Eve dönüş"},
                {"subtitle", "Metro ile 25 dakika"},
                {"lat", 41.0082},
                {"lng", 28.9784}};
    if (kind == u"HOTEL")
        return {{"type", "HOTEL"},
                {"title", "Çınaraltı Lokantası"},
                {"subtitle", "Ev yemekleri, Moda"},
                {"rating", 4.6},
                {"status", "Açık"},
                {"distance", "800 m"},
                {"image",
                 str(m_server ? m_server->httpUrl(QStringLiteral("/tiles/15/19048/12313.png")) : QString())}};
    if (kind == u"WEATHER")
        return {{"type", "WEATHER"}, {"title", "İstanbul"}, {"temp", 18}, {"subtitle", "Parçalı bulutlu"}};
    if (kind == u"IMAGE")
        return {{"type", "IMAGE"},
                {"title", "Haritadan bir kare"},
                {"image",
                 str(m_server ? m_server->httpUrl(QStringLiteral("/tiles/12/2381/1538.png")) : QString())}};
    if (kind == u"EVENT")
        return {{"type", "EVENT"},
                {"title", "Caz akşamı"},
                {"subtitle", "Cuma 21:00, Nardis"},
                {"status", "Bilet var"},
                {"actions", {{{"label", "Takvime ekle"}, {"action", "ask"}}}}};
    if (kind == u"NAVIGATION")
        return {{"type", "NAVIGATION"},
                {"title", "Sultanahmet Meydanı"},
                {"lat", 41.0054},
                {"lng", 28.9768},
                {"distance", "3,4 km"}};
    return {{"type", "ACTION"},
            {"text", "Başka ne yapabilirim?"},
            {"actions",
             {{{"label", "Hava nasıl?"}, {"action", "ask"}},
              {{"label", "Yakında ne yenir?"}, {"action", "ask"}},
              {{"label", "Bugünkü planım"}, {"action", "ask"}}}}};
}

void DemoAccount::sendAssistantText(int client, qint64 chatId, const json &reply, int delayMs)
{
    if (!m_server)
        return;
    // Parenting the timer to m_timers cancels replies still pending when that object is destroyed.
    // A string reply is kept as it is, while a block is stored as its JSON text. Either way it is
    // appended to the ai chat's history, so a reload shows it.
    QTimer::singleShot(delayMs, m_timers.get(), [this, client, chatId, reply] {
        const QString text =
            QString::fromStdString(reply.is_string() ? reply.get<std::string>() : reply.dump());
        json msg =
            item(QStringLiteral("rcv"), text, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
        m_history[chatKey(QStringLiteral("ai"), chatId)].push_back(msg);
        const json event = {{"t", "message"}, {"chatKind", "ai"}, {"chatId", chatId}, {"item", msg}};
        // A negative client sends the message to every connection; otherwise it goes only to that
        // one.
        if (client < 0)
            m_server->send(event);
        else
            m_server->sendTo(client, event);
    });
}

void DemoAccount::scheduleAssistantReply(int client, qint64 chatId, const QString &question)
{
    // Chat 0 is the assistant itself. Any other id is an agent, and agents do not advance
    // m_assistantIndex.
    if (chatId != 0) {
        // A custom agent of the workspace: plain text in its own chat.
        sendAssistantText(client, chatId,
                          json(str(QStringLiteral("Not aldım: \"%1\". Bu konuda sana yardımcı olabilirim.")
                                       .arg(question.left(80)))),
                          m_assistantDelayMs);
        return;
    }
    // The index grows only here, so each reply in chat 0 shows the next block kind.
    sendAssistantText(client, 0, assistantBlock(m_assistantIndex++, question), m_assistantDelayMs);
}

// "qiroSummarize" and "qiroMeeting": the answer is a text in the assistant's chat.
std::vector<json> DemoAccount::assistantFrame(const WsFrame &f)
{
    const QString kind = QString::fromStdString(f.json.value("chatKind", std::string()));
    const qint64 chatId = integerOr(f.json, "chatId", 0);
    QString name = QStringLiteral("sohbet");
    // Direct chats look the name up among contacts, everything else among groups and channels.
    // Without a match the name stays "sohbet".
    for (const Peer &p : (kind == u"direct" ? m_contacts : m_groups + m_channels))
        if (p.id == chatId)
            name = p.name;
    const auto history = m_history.value(chatKey(kind, chatId));
    const bool meeting = f.type() == u"qiroMeeting";
    const QString title =
        meeting ? QStringLiteral("Toplantı notları: %1").arg(name) : QStringLiteral("Özet: %1").arg(name);
    const QString body =
        meeting ? QStringLiteral("Katılımcılar konuları tek tek geçti. Kararlar: sunum perşembe yapılacak, "
                                 "bütçe gelecek hafta netleşecek. Yapılacaklar: Mehmet raporu hazırlayacak.")
                : QStringLiteral("Sohbette %1 mesaj var. Konuşulanlar kısaca: buluşma planı yapıldı, herkes "
                                 "akşam için hemfikir.")
                      .arg(history.size());
    // The reply always lands in the assistant's chat 0, whatever chat was summarised.
    sendAssistantText(f.client, 0,
                      json{{"type", "TEXT"}, {"text", str(title + QStringLiteral("\n\n") + body)}},
                      m_assistantDelayMs);
    // Nothing is answered at once; the text arrives later from the timer.
    return {};
}

} // namespace tivu::test
