// Uploads as the server takes them: chat files, pictures and voice notes come
// back as the chat's next message, walkie-talkie clips also add a line to the
// group's transcript (and a member answers with a clip of their own), the
// assistant hears voice and reads documents, and note attachments join their
// note. Every uploaded file is served back to the signed-in account.
#include "demo/demo_account.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>
#include <QTimer>
#include <QtMath>

namespace tivu::test
{

using nlohmann::json;

namespace
{

std::string str(const QString &text)
{
    return text.toStdString();
}

// UTC with milliseconds: the timestamp given to every message this file creates.
QString nowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A file name that can stand in a path as it is.
QString pathSafe(const QString &name)
{
    // Keeps at most the first 80 characters. ASCII letters and digits, dot, hyphen and underscore
    // stay; everything else becomes an underscore, so "ses kaydı.wav" gives "ses_kayd_.wav". An
    // empty result gets a fixed fallback name.
    QString out;
    for (const QChar c : name.left(80))
        out += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'.' || c == u'-' || c == u'_' ? c : u'_';
    return out.isEmpty() ? QStringLiteral("dosya") : out;
}

// One second of a soft two-tone chirp, 16 kHz mono 16-bit WAV: a clip the
// walkie-talkie can play.
QByteArray chirpWav()
{
    // 16000 samples at 16000 Hz make one second, which is 32000 bytes of 16-bit samples.
    const int rate = 16000;
    const int samples = rate;
    QByteArray pcm;
    QDataStream out(&pcm, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    for (int i = 0; i < samples; ++i) {
        // The first half sounds at 660 Hz and the second half at 880 Hz.
        const double f = i < samples / 2 ? 660.0 : 880.0;
        // A linear fade over 800 samples (50 ms) at both ends, so the clip starts and stops
        // without a click. The amplitude peaks at 6000 of the 32767 range.
        const double fade = std::min(1.0, std::min(i, samples - i) / 800.0);
        out << qint16(std::lround(6000.0 * fade * std::sin(2 * M_PI * f * i / rate)));
    }
    QByteArray wav;
    QDataStream w(&wav, QIODevice::WriteOnly);
    w.setByteOrder(QDataStream::LittleEndian);
    // A 44-byte canonical WAV header. The RIFF size is 36 plus the data size, which is everything
    // after the RIFF field's own 8 bytes.
    w.writeRawData("RIFF", 4);
    w << quint32(36 + pcm.size());
    w.writeRawData("WAVEfmt ", 8);
    // A 16-byte fmt chunk: PCM format 1, one channel, the sample rate, a byte rate of
    // rate*2=32000, block align 2 and 16 bits per sample.
    w << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2) << quint16(2)
      << quint16(16);
    w.writeRawData("data", 4);
    w << quint32(pcm.size());
    wav += pcm;
    return wav;
}

// The transcript lines a group clip adds, picked by the file counter modulo the list size.
const QStringList &telsizLines()
{
    static const QStringList lines = {
        QStringLiteral("Beni duyan var mı?"),
        QStringLiteral("Toplantı beş dakika sonra başlıyor."),
        QStringLiteral("Tamam, yoldayım."),
    };
    return lines;
}

const QStringList &voiceQuestions()
{
    static const QStringList lines = {
        QStringLiteral("Yarın hava nasıl olacak?"),
        QStringLiteral("Yakınlarda iyi bir kahveci var mı?"),
        QStringLiteral("Bana akşam için bir plan öner."),
    };
    return lines;
}

} // namespace

const DemoAccount::Account *DemoAccount::accountOfToken(const QString &token) const
{
    // An empty token never matches, not even an account whose token is empty. The result points
    // into m_accounts.
    for (const Account &a : m_accounts)
        if (!token.isEmpty() && a.token == token)
            return &a;
    return nullptr;
}

void DemoAccount::installUploads(FakeServer &server)
{
    server.onHttp(QStringLiteral("/upload"), [this](const HttpRequest &r) { return handleUpload(r); });
    // Any token that belongs to some account opens every stored file. The path must equal the
    // stored key exactly, so a file is found only under its pathSafe name.
    server.onHttp(QStringLiteral("/files/*"), [this](const HttpRequest &r) {
        if (!accountOfToken(r.queryValue(QStringLiteral("token"))))
            return HttpResponse::text("oturum gerekli", 401);
        const auto it = m_files.constFind(r.path);
        return it == m_files.cend() ? HttpResponse::text("yok", 404)
                                    : HttpResponse::text(*it, 200, "application/octet-stream");
    });
}

HttpResponse DemoAccount::handleUpload(const HttpRequest &r)
{
    const QString kind = r.queryValue(QStringLiteral("kind"));
    // Story uploads are passed on before the method, token and body checks below, so these checks
    // do not apply to them here.
    if (kind == u"status")
        return handleStoryUpload(r);
    const Account *who = accountOfToken(r.queryValue(QStringLiteral("token")));
    // The method is checked before the token, so a non-POST request gets 400 even with a bad
    // token.
    if (r.method != "POST")
        return HttpResponse::json({{"ok", false}, {"error", "Geçersiz istek"}}, 400);
    if (!who)
        return HttpResponse::json({{"ok", false}, {"error", "Oturum geçersiz"}}, 401);
    if (r.body.isEmpty())
        return HttpResponse::json({{"ok", false}, {"error", "Dosya boş"}}, 400);
    if (kind == u"direct" || kind == u"group")
        return handleChatUpload(r, *who);
    if (kind == u"ai")
        return handleAssistantUpload(r);
    if (kind == u"note") {
        const QString name = r.queryValue(QStringLiteral("name"));
        // The id is taken before the note is looked up, so a failed attach still uses one id.
        const qint64 fileId = m_nextFileId++;
        const QString path = QStringLiteral("/files/note/%1/%2").arg(fileId).arg(pathSafe(name));
        const json file = {{"id", fileId}, {"name", str(name)}, {"url", str(path)}, {"size", r.body.size()}};
        // m_addNoteFile gets the note id and the file entry. If it is unset or returns false,
        // nothing is stored and 404 is returned.
        if (!m_addNoteFile || !m_addNoteFile(r.queryValue(QStringLiteral("id")).toLongLong(), file))
            return HttpResponse::json({{"ok", false}, {"error", "Not bulunamadı"}}, 404);
        m_files.insert(path, r.body);
        return HttpResponse::json({{"ok", true}, {"file", file}});
    }
    return HttpResponse::json({{"ok", false}, {"error", "Bilinmeyen yükleme türü"}}, 400);
}

HttpResponse DemoAccount::handleChatUpload(const HttpRequest &r, const Account &who)
{
    const QString kind = r.queryValue(QStringLiteral("kind"));
    bool idOk = false;
    const qint64 chatId = r.queryValue(QStringLiteral("id")).toLongLong(&idOk);
    const QString name = r.queryValue(QStringLiteral("name"));
    QString groupName;
    bool known = false;
    // A direct upload is known only among the sender's own contacts. A group upload searches
    // groups and channels alike, and the name of the last match is kept for the transcript.
    if (kind == u"direct") {
        for (const Peer &p : contactsOf(who.token))
            known = known || p.id == chatId;
    } else {
        for (const Peer &g : m_groups + m_channels)
            if (g.id == chatId) {
                known = true;
                groupName = g.name;
            }
    }
    // A non-numeric id, an unknown chat or a missing name refuses the upload before any file id is
    // used.
    if (!idOk || !known || name.isEmpty())
        return HttpResponse::json({{"ok", false}, {"error", "Sohbet bulunamadı"}}, 404);

    const QString path = QStringLiteral("/files/chat/%1/%2").arg(m_nextFileId++).arg(pathSafe(name));
    m_files.insert(path, r.body);
    // Sent by this account with no text; the sender name is set only in groups. The delivered
    // field is dropped from the new message.
    json msg = item(QStringLiteral("snd"), QString(), nowIso(), kind == u"group" ? m_displayName : QString());
    msg.erase("delivered");
    msg["file"] = {{"name", str(name)}, {"url", str(path)}};
    // An encrypted upload carries its nonce in the message. The stored body is kept as sent either
    // way.
    if (r.queryValue(QStringLiteral("enc")) == u"1") {
        msg["enc"] = true;
        msg["nonce"] = str(r.queryValue(QStringLiteral("nonce")));
    }
    const QString key = chatKey(kind, chatId);
    m_history[key].push_back(msg);
    // The new message is pushed through m_server when one is set; without a server it is only kept
    // in history.
    if (m_server)
        m_server->send({{"t", "message"}, {"chatKind", str(kind)}, {"chatId", chatId}, {"item", msg}});

    // A walkie-talkie clip: its words join the transcript, and a member answers.
    if (kind == u"group" && name.startsWith(QLatin1String("telsiz_")) && m_server) {
        Telsiz &t = m_telsiz[groupName];
        // m_nextFileId was just advanced for this clip, so successive clips cycle through the
        // three lines. With the counter at 7, 7 % 3 = 1 picks the second line.
        const QString line = telsizLines().at(int(m_nextFileId % telsizLines().size()));
        t.text += (t.text.isEmpty() ? QString() : QStringLiteral("\n")) + m_displayName +
                  QStringLiteral(": ") + line;
        m_server->send({{"t", "telsizLog"}, {"group", str(groupName)}, {"text", str(t.text)}});
        // The answer comes after twice the assistant delay. With m_timers as context, the call is
        // dropped if that object is gone by then. The transcript is looked up again inside because
        // the reference t is local to this call.
        QTimer::singleShot(m_assistantDelayMs * 2, m_timers.get(), [this, chatId, groupName] {
            // Each answer gets its own file id, and a fresh WAV is stored under that path.
            const QString clip = QStringLiteral("/files/chat/%1/telsiz_yanit.wav").arg(m_nextFileId++);
            m_files.insert(clip, chirpWav());
            json answer = item(QStringLiteral("rcv"), QString(), nowIso(), QStringLiteral("Mehmet Demir"));
            answer["file"] = {{"name", "telsiz_yanit.wav"}, {"url", str(clip)}};
            // Stored under the group key even when chatId was a channel's.
            m_history[chatKey(QStringLiteral("group"), chatId)].push_back(answer);
            // Plain: the demo's clips are not sealed with the group's key.
            m_server->send({{"t", "message"}, {"chatKind", "group"}, {"chatId", chatId}, {"item", answer}});
            Telsiz &tt = m_telsiz[groupName];
            // Appended after a newline because the transcript already holds the uploader's line.
            tt.text += QStringLiteral("\nMehmet Demir: Anlaşıldı, tamam.");
            m_server->send({{"t", "telsizLog"}, {"group", str(groupName)}, {"text", str(tt.text)}});
        });
    }
    return HttpResponse::json({{"ok", true}, {"url", str(path)}});
}

HttpResponse DemoAccount::handleAssistantUpload(const HttpRequest &r)
{
    const QString name = r.queryValue(QStringLiteral("name"));
    const int client = -1; // the reply goes to every open connection of the account
    if (name.startsWith(QLatin1String("qiro_ses_"))) {
        // The body size picks the question, and the audio itself is not read. A 1000-byte
        // recording gives 1000 % 3 = 1, so the second question.
        const QString heard = voiceQuestions().at(int(r.body.size() % voiceQuestions().size()));
        scheduleAssistantReply(client, 0, heard);
        return HttpResponse::json({{"ok", true}, {"transcript", str(heard)}});
    }
    // Other files are stored under /files/ai, but the response carries no URL for them; the card
    // reports the byte count.
    m_files.insert(QStringLiteral("/files/ai/%1/%2").arg(m_nextFileId++).arg(pathSafe(name)), r.body);
    sendAssistantText(client, 0,
                      {{"type", "CARD"},
                       {"title", str(name)},
                       {"subtitle", str(QStringLiteral("%1 bayt okundu").arg(r.body.size()))},
                       {"text", "Belgeyi okudum. Özetlememi ya da bir şey aramamı ister misin?"}},
                      m_assistantDelayMs);
    return HttpResponse::json({{"ok", true}});
}

} // namespace tivu::test
