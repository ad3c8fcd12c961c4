// Every page and sheet built with names, texts and file names made to attack
// display: markup that would load a file or a link, entities, a right-to-left
// override in a file name, a huge name, a broken surrogate and an empty text.
// Each page must show them literally, load nothing, open nothing, and return.
//
// A new page joins with one line in pages() (ui/page_list.h); the data it shows
// comes from the fake server's "state" and history, or from the service's lists
// set in seed().
#include "assistant/engine/chat_controller.h"
#include "assistant/engine/message_manager.h"
#include "messaging/chat/message_actions.h"
#include "messaging/chat_test_util.h"
#include "support/painted_text.h"
#include "ui/page_list.h"

#include <QLabel>
#include <QTextDocument>

#include <ctime>
#include <limits>

#include <sys/inotify.h>
#include <unistd.h>

using namespace tivu;
using namespace tivu::test;

namespace
{

struct Hostile {
    const char *name;
    QString text;
};

// A picture in the test's own folder: whether anything opens it is seen by the
// kernel (inotify), so a load is caught however it happens. It comes first, so a
// page that would load pictures fails on it before it could block on /dev/zero.
QString probePath()
{
    return QDir::tempPath() + QStringLiteral("/hostile_probe.png");
}

QList<Hostile> hostileTexts()
{
    return {
        {"image of a local file", QStringLiteral("<img src=\"") + probePath() + QStringLiteral("\">")},
        {"image of a device", QStringLiteral("<img src=/dev/zero>")},
        {"link to a local file", QStringLiteral("<a href=file:///etc/passwd>x</a>")},
        {"bold and an entity", QStringLiteral("<b>kalın</b> &amp; düz")},
        {"right-to-left override", QStringLiteral("resim\u202Egpj.exe")},
        {"huge", QString(100000, QLatin1Char('W'))},
        {"broken surrogate", QString(QChar(0xD800)) + QStringLiteral("ad")},
        {"empty", QString()},
    };
}

// Reports whether the probe file was opened since the last call.
class OpenWatch
{
public:
    explicit OpenWatch(const QString &path)
    {
        _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (_fd >= 0)
            inotify_add_watch(_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    OpenWatch(const OpenWatch &) = delete;
    OpenWatch &operator=(const OpenWatch &) = delete;
    bool valid() const { return _fd >= 0; }
    bool opened()
    {
        char buf[4096];
        bool any = false;
        while (::read(_fd, buf, sizeof buf) > 0)
            any = true;
        return any;
    }

private:
    int _fd = -1;
};

// Whether text holds a character that reorders or hides what follows.
bool hasHidden(const QString &text)
{
    for (const char32_t c : text.toUcs4())
        if (QChar::category(c) == QChar::Other_Format)
            return true;
    return false;
}

// Whether text in a widget of this format shows h as it stands: plain text
// always does; rich text only when h was escaped into it (or is not in it).
bool showsLiterally(const QString &text, Qt::TextFormat format, const QString &h)
{
    if (format == Qt::PlainText)
        return true;
    const bool rich = format == Qt::RichText || format == Qt::MarkdownText ||
                      (format == Qt::AutoText && Qt::mightBeRichText(text));
    const QString head = h.left(8);
    if (!rich || head.isEmpty() || !text.contains(head))
        return true;
    QTextDocument doc;
    doc.setHtml(text);
    return doc.toPlainText().contains(head);
}

// A piece that only h read as markup shows (an entity decoded), or nothing
// when reading it so shows nothing h itself does not.
QString decodedOnly(const QString &h)
{
    QTextDocument doc;
    doc.setHtml(h);
    const QString tail = doc.toPlainText().right(6);
    return tail.trimmed().isEmpty() || h.contains(tail) ? QString() : tail;
}

// What of root shows h other than literally: labels and tool tips.
QStringList misread(QWidget *root, const QString &h)
{
    QStringList out;
    QList<QWidget *> all = root->findChildren<QWidget *>();
    all.prepend(root);
    for (QWidget *w : std::as_const(all)) {
        const QString where =
            QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
        if (auto *l = qobject_cast<QLabel *>(w); l && !showsLiterally(l->text(), l->textFormat(), h))
            out << where + QStringLiteral(" text");
        if (!showsLiterally(w->toolTip(), Qt::AutoText, h))
            out << where + QStringLiteral(" tool tip");
    }
    return out;
}

} // namespace

class HostileTextTest : public QObject
{
    Q_OBJECT

    ChatEnv env;
    qint64 _round = 0;
    std::unique_ptr<OpenWatch> _watch;

    FakeServer *server() const { return env.server(); }

    // Puts h into every name, title and text the pages show, and fileName into
    // every file name.
    void seed(const QString &h) { seed(h, h); }
    void seed(const QString &h, const QString &fileName)
    {
        json state = env.home.state;
        state["profile"]["displayName"] = h.toStdString();
        state["contacts"] = json::array({{{"contactId", kPeer},
                                          {"name", h.toStdString()},
                                          {"pubkey", env.bob->myPublicKeyB64()->toStdString()}},
                                         contact(kPlainPeer, "Ali")});
        state["contacts"][1]["name"] = h.toStdString();
        state["groups"] = json::array({{{"groupId", 5}, {"name", h.toStdString()}}});
        state["channels"] = json::array({{{"groupId", 9}, {"name", h.toStdString()}}});
        server()->send(state);
        // Then another key for the contact: the conversation and the contact
        // page show the change under the hostile name.
        state["contacts"][0]["pubkey"] = SodiumPeer().myPublicKeyB64()->toStdString();
        server()->send(state);
        const qint64 base = ++_round * 10;
        json file = item(base + 2, "rcv", QString());
        file["file"] = {{"name", fileName.toStdString()}, {"url", "/files/f2"}};
        json picture = item(base + 3, "rcv", QString());
        picture["file"] = {{"name", QString(fileName + QStringLiteral(".jpg")).toStdString()},
                           {"url", "/files/f3"}};
        // A message body is not a name: a huge one is a long-history matter, kept out of here.
        json text = item(base + 1, "rcv", h.left(1000));
        text["senderName"] = h.toStdString();
        text["quote"] = {{"text", h.toStdString()}};
        server()->send(historyEvent(kDirect, json::array({text, file, picture})));
        server()->send(historyEvent(kGroup, json::array({text, file})));
        // The state went before the history, so both are in once the history is.
        QTRY_VERIFY(!svc().history.value(kGroup.key()).isEmpty() &&
                    svc().history.value(kGroup.key()).last()->id == base + 2);
        // The name as the wire carried it (a broken surrogate does not survive).
        const auto peer = std::find_if(svc().contacts.cbegin(), svc().contacts.cend(),
                                       [](const Chat &c) { return c.chatId == kPeer; });
        QVERIFY(peer != svc().contacts.cend());
        const QString shownName = peer->name.left(79);
        QVERIFY(std::any_of(
            svc().history.value(kDirect.key()).cbegin(), svc().history.value(kDirect.key()).cend(),
            [&](const MsgPtr &m) { return TivuService::isKeyNotice(*m) && m->text.contains(shownName); }));

        Note note = hostileNote(h);
        note.files = hostileNote(fileName).files;
        svc().notes = {note};
        svc().linkedNotes = svc().notes;
        svc().noteTagPool = {h};
        Task t;
        t.id = 1;
        t.title = h;
        t.notes = h;
        t.ownerName = h;
        t.assigneeName = h;
        svc().tasks = {t};
        CalEvent e;
        e.id = 1;
        e.title = h;
        e.notes = h;
        e.yer = h;
        e.startAt = QDateTime(QDate(2026, 3, 10), QTime(10, 0)).toMSecsSinceEpoch();
        e.participants = {h};
        svc().events = {e};
        GraphResult g;
        g.center = GraphNode{QStringLiteral("note"), Json(1), h, std::nullopt};
        g.neighbors = {GraphNode{QStringLiteral("contact"), Json(kPeer), h, h},
                       GraphNode{QStringLiteral("tag"), Json(h.toStdString()), h, h}};
        svc().graphResult = g;
        StatusItem s;
        s.id = 1;
        s.ownerUid = QStringLiteral("u1");
        s.ownerName = h;
        s.text = h;
        svc().contactStatuses = {s};
        const std::string hs = h.toStdString();
        svc().starredList = {
            std::make_shared<Msg>(QStringLiteral("rcv"), h, QStringLiteral("2026-03-10T09:00:00"),
                                  MsgOptions{.id = 1, .fileName = fileName, .starred = true})};
        svc().blocked = {Json{{"uid", hs}, {"name", hs}}};
        UniversalSearchResults r;
        r.contacts = {SearchContactHit{kPeer, h}};
        r.groups = {SearchGroupHit{5, h, QStringLiteral("channel")}};
        r.tasks = {t};
        r.events = {e};
        r.notes = {note};
        r.messages = {SearchMessageHit{QStringLiteral("direct"), kPeer, h, h, fileName}};
        svc().searchResults = r;
        svc().secCodeChatId = kPeer;
        svc().secCode = h;
        svc().timeline = {TimelineItem{QStringLiteral("note"), 1, h, h, true,
                                       QDateTime(QDate(2026, 3, 10), QTime(9, 0)).toMSecsSinceEpoch()}};
        svc().agents = {AiAgent{1, h, h, h}};
        svc().plugins = {PluginApp{h, h, h, h}};
        svc().orgs = {OrgInfo{1, h, QStringLiteral("owner")}};
        svc().orgMembers = {Json{{"id", 2}, {"name", hs}, {"role", hs}}};
        svc().orgMembersOrgId = 1;
        svc().orgInviteLink = h;
        svc().orgInviteLinkOrgId = 1;
        // As if answering whatever the page asks.
        svc().orgInviteLinkSerial = std::numeric_limits<quint64>::max();
        svc().groupMembers = {Json{{"id", 2}, {"name", hs}, {"role", hs}}};
        svc().locations = {Json{{"lat", 41.02}, {"lng", 28.97}, {"name", hs}, {"contactId", kPeer}}};
        // The assistant's conversation: a document the user sent and its answer.
        qiroController().forget();
        qiroManager().forget();
        auto document = std::make_shared<QiroMessage>();
        document->id = QStringLiteral("d%1").arg(base);
        document->role = QStringLiteral("user");
        document->kind = QStringLiteral("file");
        document->att = QDir::tempPath() + QStringLiteral("/hostile_document");
        document->blocks = {QiroBlock::textBlock(QiroMessage::documentPrefix() + fileName)};
        document->ts = QDateTime(QDate(2026, 3, 10), QTime(9, 0));
        document->status = QiroSendStatus::sent;
        qiroManager().add(document);
        auto answer = std::make_shared<QiroMessage>();
        answer->id = QStringLiteral("a%1").arg(base);
        answer->role = QStringLiteral("assistant");
        answer->blocks = {QiroBlock::textBlock(h)};
        answer->ts = QDateTime(QDate(2026, 3, 10), QTime(9, 1));
        qiroManager().add(answer);
        svc()._noteAll();
        svc().notifyListeners();
        settle();
    }

private Q_SLOTS:
    void initTestCase()
    {
        env.start(this);
        QImage probe(4, 4, QImage::Format_RGB32);
        probe.fill(Qt::red);
        QVERIFY(probe.save(probePath()));
        _watch = std::make_unique<OpenWatch>(probePath());
        QVERIFY(_watch->valid());
    }
    void init()
    {
        env.reset();
        env.connect();
        _watch->opened();
    }
    void cleanup() { env.finish(); }

    // The watch sees what a label left to guess would load.
    void watchSeesALoad()
    {
        QLabel l(hostileTexts().first().text);
        l.grab();
        QVERIFY(_watch->opened());
        l.setTextFormat(Qt::PlainText);
        l.grab();
        QVERIFY(!_watch->opened());
    }

    void pageShowsHostileTextLiterally_data()
    {
        QTest::addColumn<int>("page");
        for (int i = 0; i < pages().size(); ++i)
            QTest::newRow(pages()[i].name) << i;
    }
    void pageShowsHostileTextLiterally()
    {
        QFETCH(int, page);
        for (const Hostile &h : hostileTexts()) {
            seed(h.text);
            const std::clock_t began = std::clock();
            {
                AppFrame frame;
                frame.resize(420, 760);
                frame.navigator()->replaceAll(new Page(QStringLiteral("base")));
                pages()[page].build(frame.navigator(), h.text);
                settle();
                // Read before anything is laid out or drawn, and again once it is.
                for (int shown = 0; shown < 2; ++shown) {
                    const QStringList bad = misread(&frame, h.text);
                    QVERIFY2(bad.isEmpty(), qPrintable(QString::fromLatin1(h.name) + QStringLiteral(": ") +
                                                       bad.join(QStringLiteral(", "))));
                    frame.show();
                    settle();
                    frame.grab();
                }
                // What the labels and the delegates paint.
                if (const QString decoded = decodedOnly(h.text); !decoded.isEmpty())
                    for (const QString &t : TextRecorder::of(&frame))
                        QVERIFY2(!t.contains(decoded),
                                 qPrintable(QString::fromLatin1(h.name) + QStringLiteral(" painted: ") + t));
                QVERIFY2(!_watch->opened(), h.name);
                QVERIFY2(env.media.opener->files.isEmpty() && env.media.opener->urls.isEmpty(), h.name);
            }
            settle();
            // Generous: a page that lays out a huge name quadratically would take far longer.
            // Processor time, which other programs' load on the machine does not stretch.
            const double seconds = double(std::clock() - began) / CLOCKS_PER_SEC;
            QVERIFY2(seconds < 20,
                     qPrintable(QStringLiteral("%1: %2 s").arg(QLatin1String(h.name)).arg(seconds)));
        }
    }

    // On every page, what is painted of a file name (by a label or a delegate)
    // shows the characters that would reorder or hide what follows it.
    void pagePaintsFileNamesVisibly_data()
    {
        QTest::addColumn<int>("page");
        for (int i = 0; i < pages().size(); ++i)
            QTest::newRow(pages()[i].name) << i;
    }
    void pagePaintsFileNamesVisibly()
    {
        QFETCH(int, page);
        const QString name = QStringLiteral("Ayşe");
        seed(name, QStringLiteral("resim\u202Egpj.exe"));
        AppFrame frame;
        frame.resize(420, 760);
        frame.navigator()->replaceAll(new Page(QStringLiteral("base")));
        pages()[page].build(frame.navigator(), name);
        frame.show();
        settle();
        const QStringList painted = TextRecorder::of(&frame);
        QVERIFY(!painted.isEmpty());
        for (const QString &t : painted)
            QVERIFY2(!hasHidden(t), qPrintable(QStringLiteral("painted: ") + t));
    }

    // The checks see a character that hides what follows and a decoded entity.
    void checksSeeHiddenAndDecodedText()
    {
        QVERIFY(hasHidden(QStringLiteral("resim\u202Egpj.exe")));
        QVERIFY(!decodedOnly(QStringLiteral("<b>kalın</b> &amp; düz")).isEmpty());
        QVERIFY(decodedOnly(QStringLiteral("resim\u202Egpj.exe")).isEmpty());
    }

    // The plain text of the keyed chat is drawn as a marked bubble, whatever it holds.
    void plainTextInKeyedChatBuildsMarkedBubble()
    {
        for (const Hostile &h : hostileTexts()) {
            seed(h.text);
            // The first message; the key-change line seen before the history came is above it.
            const QList<MsgPtr> &list = svc().history.value(kDirect.key());
            const auto first = std::find_if(list.cbegin(), list.cend(),
                                            [](const MsgPtr &m) { return !TivuService::isKeyNotice(*m); });
            QVERIFY2(first != list.cend(), h.name);
            const MsgPtr plain = *first;
            QVERIFY2(plain->unsealed, h.name);
            ChatWindow w(kDirect);
            const int row = w.model()->indexOfMsg(plain.get());
            QVERIFY2(row >= 0, h.name);
            const BubbleGeometry g = w.view()->bubbleDelegate()->geometry(w.model()->rows()[row], 400);
            QVERIFY2(!g.mark.isNull() && g.bubble.contains(g.mark), h.name);
            w.frame->grab();
            QVERIFY2(!_watch->opened(), h.name);
        }
    }

    // File names never hide what a file is: the controls that reorder or hide
    // characters show as visible escapes where a file name is shown.
    void fileNamesShowHiddenCharacters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("right-to-left override")
            << QStringLiteral("resim\u202Egpj.exe") << QStringLiteral("resim[U+202E]gpj.exe");
        QTest::newRow("isolates and marks") << QStringLiteral("a\u2067b\u2069\u200Fc.pdf")
                                            << QStringLiteral("a[U+2067]b[U+2069][U+200F]c.pdf");
        QTest::newRow("zero width and BOM")
            << QStringLiteral("x\uFEFFy\u200B.txt") << QStringLiteral("x[U+FEFF]y[U+200B].txt");
        QTest::newRow("control characters")
            << QStringLiteral("a\nb\t.txt") << QStringLiteral("a[U+000A]b[U+0009].txt");
        QTest::newRow("tag character (astral)")
            << (QStringLiteral("a") + QString::fromUcs4(U"\U000E0041") + QStringLiteral(".png"))
            << QStringLiteral("a[U+E0041].png");
        QTest::newRow("broken surrogate")
            << (QString(QChar(0xDC00)) + QStringLiteral("x")) << QStringLiteral("\uFFFDx");
        QTest::newRow("Turkish and emoji stay")
            << QStringLiteral("çiçek 😀 İ.jpg") << QStringLiteral("çiçek 😀 İ.jpg");
        QTest::newRow("empty") << QString() << QString();
    }
    void fileNamesShowHiddenCharacters()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(shownFileName(name), shown);

        // Where the name is shown: the note editor, then the chat list's preview and the gallery.
        Note n;
        n.id = 1;
        n.files = {NoteFile{1, name, QStringLiteral("/files/n1")}};
        svc().notes = {n};
        NoteEditorScreen editor(n);
        editor.grab();
        for (QWidget *w : editor.findChildren<QWidget *>()) {
            const QLabel *l = qobject_cast<QLabel *>(w);
            const QString text = l ? l->text() : QString();
            QVERIFY2(!hasHidden(text), qPrintable(text));
            QVERIFY2(!hasHidden(w->toolTip()), qPrintable(w->toolTip()));
        }

        // The rows a delegate paints: the starred list and the search's message
        // hits; and the text a forward carries into another chat.
        svc().starredList = {std::make_shared<Msg>(QStringLiteral("rcv"), QStringLiteral("metin"),
                                                   std::nullopt,
                                                   MsgOptions{.id = 1, .fileName = name, .starred = true})};
        UniversalSearchResults r;
        r.messages = {
            SearchMessageHit{QStringLiteral("direct"), kPeer, QStringLiteral("Ali"), QString(), name}};
        svc().searchResults = r;
        const QString expected = QStringLiteral("📎 ") + shown;
        for (const bool starred : {true, false}) {
            AppFrame frame;
            frame.resize(420, 760);
            frame.navigator()->replaceAll(new Page(QStringLiteral("base")));
            if (starred)
                frame.navigator()->push(new StarredScreen);
            else
                frame.navigator()->push(new UniversalSearchScreen(QStringLiteral("ab")));
            frame.show();
            settle();
            const QStringList painted = TextRecorder::of(&frame);
            QVERIFY2(!painted.isEmpty(), starred ? "starred" : "search");
            for (const QString &t : painted)
                QVERIFY2(!hasHidden(t), qPrintable(QStringLiteral("painted: ") + t));
            if (!name.isEmpty())
                QVERIFY2(painted.join(QString()).contains(shown.left(12)),
                         qPrintable(painted.join(QStringLiteral(" | "))));
        }
        const Msg forwarded(QStringLiteral("rcv"), QString(), std::nullopt,
                            MsgOptions{.id = 2, .fileName = name});
        QCOMPARE(chat_actions::forwardedText(forwarded), expected);

        // A broken surrogate cannot cross the wire (UTF-8), so it is only shown locally.
        if (QString::fromStdString(name.toStdString()) != name)
            return;
        json file = item(40, "rcv", QString());
        file["file"] = {{"name", QString(name + QStringLiteral(".jpg")).toStdString()},
                        {"url", "/files/f40"}};
        server()->send(messageEvent(kDirect, file));
        QTRY_VERIFY(!svc().history.value(kDirect.key()).isEmpty());
        // Plain in a keyed chat, so marked.
        QCOMPARE(svc().lastText.value(kDirect.key()),
                 QStringLiteral("⚠ 📎 ") + shown + QStringLiteral(".jpg"));
        MediaGalleryScreen gallery(kDirect);
        QTRY_COMPARE(gallery.model()->rowCount(), 1);
        QCOMPARE(gallery.model()->data(gallery.model()->index(0, 0), Qt::DisplayRole).toString(),
                 shown + QStringLiteral(".jpg"));
    }

    void hugeFileNameKeepsItsEnd()
    {
        const QString name = QString(100000, QLatin1Char('a')) + QStringLiteral("\u202E.exe");
        const QString shown = shownFileName(name);
        QVERIFY(shown.size() <= 270);
        QVERIFY(shown.endsWith(QStringLiteral("[U+202E].exe")));
        QVERIFY(shown.contains(QChar(0x2026)));
    }
};

TIVU_TEST_MAIN(HostileTextTest)
#include "tst_hostile_text.moc"
