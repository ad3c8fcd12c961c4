#pragma once
// A scripted demo account for the fake server: the account endpoints, an
// opening "state" with Turkish-named contacts and groups, histories, and the
// echo of sent texts. Used by the standalone fake server and by screen tests.
#include "support/fake_server.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace tivu::test
{

class DemoCalls;

// An integer member of a frame, or the fallback when it is missing or of another type.
inline qint64 integerOr(const nlohmann::json &j, const char *key, qint64 fallback)
{
    const auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<qint64>() : fallback;
}

class DemoAccount
{
public:
    struct Account {
        QString email;
        QString password;
        QString phone; // empty: none
        QString tivuId;
        QString token;
        bool verified = true;
        bool twoFactor = false;
    };
    struct Peer {
        qint64 id = 0;
        QString name;
    };
    struct Community {
        QString id;
        QString name;
        QList<qint64> groupIds;
    };

    DemoAccount();

    // The richer account of the demo run: contacts with device keys whose chats
    // are sealed end to end (each contact answers sealed with its own key),
    // groups and a channel with group keys, communities, stories and a missed
    // call, and plausible answers to what the client sends (new groups appear,
    // invite links come back, one contact replies a moment later). Off by
    // default, so tests that read frames in plain keep their account.
    void setShowcase(bool on) { m_showcase = on; }
    bool showcase() const { return m_showcase; }
    // The contact that replies to texts in the showcase.
    qint64 replyingContact() const { return 2; }
    // Public key of a contact (Base64), as the showcase's "state" gives it.
    QString contactPubkey(qint64 contactId) const;
    // Delay before the replying contact answers.
    void setReplyDelayMs(int ms) { m_replyDelayMs = ms; }
    // The contact that picks up calls, the one that never does, and how long
    // the first rings before it answers.
    qint64 answeringContact() const { return 3; }
    qint64 silentContact() const { return 4; }
    void setCallAnswerDelayMs(int ms) { m_callAnswerDelayMs = ms; }
    // The contact that picks up also calls the user back this long after it is
    // sent a text (a voice call, given up after 45 s unanswered).
    void setCallBackDelayMs(int ms) { m_callBackDelayMs = ms; }
    // Call backs asked for while one was ringing or running, and so not made.
    int callBacksRefused() const { return m_callBacksRefused; }
    // Delay before the assistant (and a group member on the walkie-talkie) answers.
    void setAssistantDelayMs(int ms) { m_assistantDelayMs = ms; }
    // The kinds of assistant blocks, in the order the replies use them.
    static const QStringList &assistantBlockKinds();

    // Registers the endpoints "/auth/login", "/auth/register", "/auth/verify",
    // "/auth/resend", "/auth/forgot", "/auth/reset" and the socket replies to
    // "init" (a "state"), "history", "send" (a "message" echo) and "setPubkey".
    // The account must outlive the server's use of them.
    void install(FakeServer &server);

    // The signed-in demo user (accounts().first()).
    const Account &user() const { return m_accounts.first(); }
    QString displayName() const { return m_displayName; }
    // Code of the e-mail step and of the password reset (returned as "devCode").
    QString emailCode() const { return QStringLiteral("123456"); }
    // Code the two-step login accepts, when the user has two-step on.
    QString twoFaCode() const { return QStringLiteral("654321"); }
    void setTwoFactor(bool on) { m_accounts.first().twoFactor = on; }
    const QList<Account> &accounts() const { return m_accounts; }

    const QList<Peer> &contacts() const { return m_contacts; }
    const QList<Peer> &groups() const { return m_groups; }
    const QList<Peer> &channels() const { return m_channels; }

    nlohmann::json stateEvent() const;
    nlohmann::json historyEvent(const QString &chatKind, qint64 chatId) const;

    nlohmann::json statusesEvent() const;

    HttpResponse handleAuth(const HttpRequest &request);
    HttpResponse handleTwoFa(const QString &step, const nlohmann::json &body);
    std::vector<nlohmann::json> handleFrame(const WsFrame &frame);
    HttpResponse handleStoryUpload(const HttpRequest &request);
    // The account settings ("changepw", "delete", "setName") and the update
    // host's manifest and installer (demo_account_pages.cpp).
    void installAccountPages(FakeServer &server);

private:
    static QString chatKey(const QString &kind, qint64 id) { return kind + u':' + QString::number(id); }
    Account *find(const QString &email);
    nlohmann::json sessionReply(const Account &a) const;
    nlohmann::json item(const QString &dir, const QString &text, const QString &ts,
                        const QString &senderName = {});

    // Showcase pieces.
    std::vector<nlohmann::json> handleShowcase(const WsFrame &frame, bool *handled);
    nlohmann::json sealedCopy(const QString &kind, qint64 chatId, const nlohmann::json &item) const;
    nlohmann::json groupKeyEvent(qint64 groupId) const;
    void scheduleReply(int client, qint64 contactId);
    // Events and tasks of the showcase, kept as the client changes them.
    std::vector<nlohmann::json> workspaceFrame(const WsFrame &f);

    // Contacts and group members (demo_contacts.cpp): every account keeps its
    // own contacts, "addContact" finds the demo's people by public number,
    // e-mail or name and answers with the account's next "state", and
    // "groupMembers" lists the members of the demo's groups.
    struct Person {
        qint64 id = 0;
        QString name;
        QString tivuId;
        QString email;
    };
    static const QList<Person> &people();
    void installContacts(FakeServer &server);
    std::vector<nlohmann::json> contactsFrame(const WsFrame &frame);
    std::vector<nlohmann::json> withAccountContacts(std::vector<nlohmann::json> out, int client) const;
    nlohmann::json accountState(int client) const;
    QString tokenOf(int client) const;
    QList<Peer> contactsOf(const QString &token) const;
    std::vector<nlohmann::json> membersOf(qint64 groupId);
    QHash<QString, QList<Peer>> m_accountContacts;             // by token, once an account added one
    QHash<qint64, std::vector<nlohmann::json>> m_groupMembers; // by group, once asked for
    // Universal search, starred and blocked lists, safety codes (demo_search.cpp).
    void installSearch(FakeServer &server);
    // Dashboard, timeline, agents, organisations and plug-in apps (demo_dashboard_pages.cpp).
    void installWorkspace3(FakeServer &server);
    // Reactions, deleting, chat settings, the walkie-talkie and contacts'
    // locations (demo_actions.cpp).
    void installActions(FakeServer &server);
    std::vector<nlohmann::json> telsizData(const QString &group);
    // Uploads of every kind and the files they made (demo_uploads.cpp).
    void installUploads(FakeServer &server);
    HttpResponse handleUpload(const HttpRequest &request);
    HttpResponse handleChatUpload(const HttpRequest &request, const Account &who);
    HttpResponse handleAssistantUpload(const HttpRequest &request);
    const Account *accountOfToken(const QString &token) const;
    // The assistant: a reply a moment later for every text (demo_assistant.cpp).
    void scheduleAssistantReply(int client, qint64 chatId, const QString &question);
    void sendAssistantText(int client, qint64 chatId, const nlohmann::json &reply, int delayMs);
    nlohmann::json assistantBlock(int index, const QString &question) const;
    std::vector<nlohmann::json> assistantFrame(const WsFrame &frame);
    // Calls: one contact answers with generated media, one never does (demo_calls.cpp).
    void installCalls(FakeServer &server);
    void scheduleCallBack(int client);
    // Map tiles drawn here (demo_tiles.cpp).
    void installTiles(FakeServer &server);
    QByteArray contactSecret(qint64 contactId) const;
    QByteArray groupKey(qint64 groupId);

    QList<Account> m_accounts;
    QString m_displayName;
    QString m_myPubkey;
    QList<Peer> m_contacts;
    QList<Peer> m_groups;
    QList<Peer> m_channels;
    QHash<QString, std::vector<nlohmann::json>> m_history;
    qint64 m_nextItemId = 1;
    bool m_showcase = false;
    int m_replyDelayMs = 1500;
    int m_replyIndex = 0;
    FakeServer *m_server = nullptr;
    QList<Community> m_communities;
    QHash<qint64, QByteArray> m_groupKeys; // groups whose key the demo holds
    // Each message is sealed once per key, as a server keeps what it relayed:
    // every history and a later quote of the message carry the same sealed text.
    mutable QHash<QString, std::pair<std::string, std::string>> m_sealedCopies; // sealed text, nonce
    QSet<qint64> m_ownedGroups; // made by the user: the user holds the key
    std::vector<nlohmann::json> m_myStatuses;
    std::vector<nlohmann::json> m_contactStatuses;
    QHash<QString, QByteArray> m_storyFiles; // uploaded story pictures by path
    qint64 m_nextGroupId = 30;
    qint64 m_nextStatusId = 500;
    int m_nextCommunity = 2;
    bool m_missedCallSent = false;
    int m_nextAccount = 2;
    nlohmann::json m_events = nlohmann::json::array();
    nlohmann::json m_tasks = nlohmann::json::array();
    qint64 m_nextWorkspaceId = 900;
    QHash<QString, QByteArray> m_files; // uploaded chat, assistant and note files by path
    qint64 m_nextFileId = 1;
    struct Telsiz {
        QString text;
        bool everyone = true;
        QStringList speakers;
    };
    QHash<QString, Telsiz> m_telsiz; // by group name
    std::function<bool(qint64, const nlohmann::json &)> m_addNoteFile;
    std::function<nlohmann::json()> m_notesNow; // the notes as they are now, for the search
    int m_assistantIndex = 0;
    int m_assistantDelayMs = 900;
    int m_callAnswerDelayMs = 3000;
    int m_callBackDelayMs = 10'000;
    int m_callBacksRefused = 0;
    // Replies due later die with the account, not with the server it may outlive.
    std::unique_ptr<QObject> m_timers = std::make_unique<QObject>();
    std::shared_ptr<DemoCalls> m_calls; // shared: its type stays private to demo_calls.cpp
};

} // namespace tivu::test
