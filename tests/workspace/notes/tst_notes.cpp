// The notes board, the note editor and the linked-notes sheet against the fake
// server: what each sends, what it shows from the server's lists, and the
// rules of the editor's save on leaving.
#include "messaging/home_test_util.h"

#include "core/clock.h"
#include "messaging/chat/chat_screen.h"
#include "platform/net/http_client.h"
#include "support/fake_media.h"
#include "ui/frame/routes.h"
#include "workspace/graph/graph_screen.h"
#include "workspace/notes/linked_notes.h"
#include "workspace/notes/note_cards_view.h"
#include "workspace/notes/note_editor.h"
#include "workspace/notes/notes_logic.h"
#include "workspace/notes/notlar_screen.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Builds one note in the shape the fake server sends inside a "notes" list: id, title, body, tags,
// pinned and an empty files array. Callers change "files", "title", "body" or add "link" on the
// returned object when a test needs them.
json noteJson(qint64 id, const char *title, const char *body, json tags = json::array(), bool pinned = false)
{
    return {{"id", id},     {"title", title},   {"body", body},
            {"tags", tags}, {"pinned", pinned}, {"files", json::array()}};
}

// Builds a Note value directly, for the logic tests and for filling the service without the
// server. Only id, title, body and tags are set; colour, pin, link, files and stamp keep whatever
// a default Note holds.
Note note(qint64 id, const QString &title, const QString &body, const QStringList &tags = {})
{
    Note n;
    n.id = id;
    n.title = title;
    n.body = body;
    n.tags = tags;
    return n;
}

// Returns the ids the board put in one column, as strings, so they compare against a QStringList
// literal. Column 0 is the left column and 1 the right one, as the tests below use them.
QStringList cardIds(NotlarScreen *board, int column)
{
    QStringList out;
    for (qint64 id : board->columnIds(column))
        out << QString::number(id);
    return out;
}

// Encodes a plain 40×30 image as PNG in memory. The same bytes are sent as the upload body and
// served back as the attachment, so the test can compare the body and load the thumbnail.
QByteArray pngBytes()
{
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(0xE57A35));
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    // Saving through a QBuffer opened for writing puts the PNG bytes straight into out.
    img.save(&buf, "PNG");
    return out;
}

// A file as the fake dialog hands it back. Size is taken from bytes, so the two agree;
// fileOverTheLimitIsRefused builds its PickedFile by hand to set a size with no bytes behind it.
PickedFile picked(const QString &name, const QByteArray &bytes)
{
    PickedFile f;
    f.path = QStringLiteral("/tmp/") + name;
    f.name = name;
    f.size = bytes.size();
    f.bytes = bytes;
    return f;
}

// The part of w that its ancestors leave in view, in window coordinates.
QRect shownPart(QWidget *w)
{
    // The widget's own rect in window coordinates is intersected with each ancestor's rect in
    // turn. A scroll area's viewport is one of those ancestors, so a row scrolled partly out of it
    // comes back smaller than its size.
    QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        r &= QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size());
    return r;
}

// isVisible alone is not enough: a row can be visible and still clipped by the sheet or its
// viewport. Both checks must hold for the row to count as fully in view.
bool fullyShown(QWidget *w)
{
    return w->isVisible() && shownPart(w).size() == w->size();
}

// A left-button drag of w by dy pixels (negative: upwards).
void drag(QWidget *w, int dy)
{
    // The press is at the widget's centre and the move comes in two steps, half and then all of
    // dy. The handle therefore sees a move in between before the release, which carries no
    // buttons.
    const QPoint at = w->rect().center();
    auto send = [w](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, w->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(0, dy / 2), Qt::LeftButton);
    send(QEvent::MouseMove, at + QPoint(0, dy), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPoint(0, dy), Qt::NoButton);
}

} // namespace

// Each test gets a fresh home window over a reset fake environment, freshly installed fake media
// and emptied note state in the service. The server's frames and HTTP requests are cleared once
// the window is connected, so each test counts only what it caused itself.
class TestNotes : public QObject
{
    Q_OBJECT

    HomeEnv env;
    // Rebuilt in init and reset in cleanup before env.finish, so each test's screens are torn down
    // while the fake server still runs.
    std::unique_ptr<HomeWindow> win;
    FakeMedia media;

    FakeServer *server() const { return env.server; }

    // Everything sent before this marker has reached the server.
    QList<WsFrame> sentUpToMarker()
    {
        // The wait sits in a lambda that returns void because QTRY_VERIFY returns from its
        // enclosing function on failure, and this function returns a value. The timeline request
        // is the marker the comment above refers to.
        svc().loadTimeline();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!server()->framesOfType(QStringLiteral("timelineList")).isEmpty(),
                                     10000);
        }();
        // The result also holds the timelineList marker and everything else sent so far; callers
        // pick the kind they need with ofType.
        return server()->frames();
    }
    // Keeps the frames of one type in the order the server received them, so index 0 is the first
    // one sent.
    QList<WsFrame> ofType(const QList<WsFrame> &frames, const char *type)
    {
        QList<WsFrame> out;
        for (const WsFrame &f : frames)
            if (f.type() == QLatin1String(type))
                out << f;
        return out;
    }

    // Pushes a new board onto the navigation stack and lets it settle. On opening, the board sends
    // noteList and then noteTagList, as boardOpensAndSearches checks.
    NotlarScreen *openBoard()
    {
        auto *board = new NotlarScreen;
        win->nav()->push(board);
        settle();
        return board;
    }

    // The server answers an add with a list holding note 9 as it stored it.
    void answerAddsWithNote9(json files = json::array())
    {
        // Each noteAdd is answered with a list holding note 1 and then note 9. Note 9 echoes the
        // add's title, body and tags, and carries the given files. The editor must pick its new
        // note out of a list that also holds another one.
        server()->onFrame(QStringLiteral("noteAdd"), [files](const WsFrame &f) {
            json n = noteJson(9, "", "", f.json["tags"]);
            n["title"] = f.json["title"];
            n["body"] = f.json["body"];
            n["files"] = files;
            return std::vector<json>{{{"t", "notes"}, {"items", {noteJson(1, "Eski", "not"), n}}}};
        });
    }

    // Opens the editor on a stored note, or with nullopt on a note not yet created, and lets it
    // settle.
    NoteEditorScreen *openEditor(const std::optional<Note> &n)
    {
        auto *ed = new NoteEditorScreen(n);
        win->nav()->push(ed);
        settle();
        return ed;
    }

private Q_SLOTS:
    // Runs once, before all tests. The two timings set here are the ones slowServerIsWaitedFor
    // puts back after it lengthens the first. The second, 1500 ms, is the 1.5 s limit that
    // slowUploadThatMovesSucceeds runs past in total.
    void initTestCase()
    {
        env.start(this);
        // Long enough for a loaded machine, short enough to wait out.
        NoteEditorScreen::setTimings(4000, 1500);
    }
    // The order matters. The fake server is reset and media installed before the window exists.
    // The note state is emptied before the window connects. Frames are cleared only after the
    // connection and the settle, so the startup traffic is not counted.
    void init()
    {
        env.reset();
        media = FakeMedia::install();
        // By default a noteAdd gets no answer, so a created note never shows up.
        // createdNoteNeverArrives and leftAndTheNoteNeverAppears rely on this; other tests install
        // answerAddsWithNote9 or send the list themselves.
        server()->onFrame(QStringLiteral("noteAdd"), [](const WsFrame &) { return std::vector<json>{}; });
        // Reset so that the wait below needs fresh state from this window's connection rather than
        // a flag left by the previous test.
        svc().hadState = false;
        svc().notes.clear();
        svc().noteSearchResults.clear();
        svc().noteTagPool.clear();
        svc().linkedNotes.clear();
        win = std::make_unique<HomeWindow>(new HomeScreen);
        // Waits for both state and connection before the first frame is counted.
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
        server()->clearFrames();
        server()->clearHttpRequests();
    }
    // The window goes first, so its screens are destroyed before the environment shuts the server
    // down.
    void cleanup()
    {
        win.reset();
        env.finish();
    }

    // --- rules without widgets ---

    void change_data()
    {
        // The stored note is "Alışveriş" with tags ev and iş and the colour mavi. Changing the tag
        // order or adding blanks around the title counts as no change. A different title, a
        // removed or swapped tag, or a cleared colour counts as a change.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("color");
        QTest::addColumn<bool>("sent");
        QTest::newRow("untouched") << "Alışveriş" << QStringList{"ev", "iş"} << "mavi" << false;
        QTest::newRow("tags reordered") << "Alışveriş" << QStringList{"iş", "ev"} << "mavi" << false;
        QTest::newRow("blanks around the title only")
            << "  Alışveriş " << QStringList{"ev", "iş"} << "mavi" << false;
        QTest::newRow("title changed") << "Pazar" << QStringList{"ev", "iş"} << "mavi" << true;
        QTest::newRow("tag removed") << "Alışveriş" << QStringList{"ev"} << "mavi" << true;
        QTest::newRow("tag swapped") << "Alışveriş" << QStringList{"ev", "okul"} << "mavi" << true;
        QTest::newRow("colour cleared") << "Alışveriş" << QStringList{"ev", "iş"} << "" << true;
    }
    void change()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, tags);
        QFETCH(QString, color);
        QFETCH(bool, sent);
        Note stored = note(4, QStringLiteral("Alışveriş"), QStringLiteral("süt"), {"ev", "iş"});
        stored.color = QStringLiteral("mavi");
        // The body carries a trailing blank on every row, yet the untouched rows expect nothing
        // sent, so the body is compared trimmed. An empty colour column stands for a draft with no
        // colour at all.
        NoteDraft d{title,
                    QStringLiteral("süt "),
                    color.isEmpty() ? std::nullopt : std::optional(color),
                    false,
                    tags,
                    std::nullopt};
        // noteChange gives nullopt when the draft matches the stored note; otherwise it gives an
        // update that carries every field.
        const auto u = noteChange(stored, d);
        QCOMPARE(u.has_value(), sent);
        if (u) {
            // Every field goes out, trimmed.
            QCOMPARE(*u->title, title.trimmed());
            QCOMPARE(*u->body, QStringLiteral("süt"));
            // clearColor is set exactly on the "colour cleared" row, where the draft has no colour
            // and the stored note had mavi.
            QCOMPARE(u->clearColor, color.isEmpty());
            QCOMPARE(*u->tags, tags);
            // pinned is sent even though no row changes it, since the update is the whole note.
            QVERIFY(u->pinned.has_value());
            // The draft here has no link, so the update asks for the link to be cleared, even
            // though the stored note has none either.
            QVERIFY(u->clearLink);
        }
    }

    // The draft copies the stored title " başlık " with its blanks. noteChange trims it to
    // "başlık", which differs from the title as stored, so an update goes out. The stored side is
    // not trimmed before the comparison.
    void storedWithBlanksCountsAsChanged()
    {
        const Note stored = note(1, QStringLiteral(" başlık "), QStringLiteral("gövde"));
        const auto u = noteChange(stored, NoteDraft{stored.title, stored.body, {}, false, {}, {}});
        QVERIFY(u);
        QCOMPARE(*u->title, QStringLiteral("başlık"));
    }

    void cut_data()
    {
        // cutText keeps 40 UTF-16 units. A 41-unit text becomes those 40 plus "…", while exactly
        // 40 stays as it is.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString forty(40, QLatin1Char('a'));
        QTest::newRow("40") << forty << forty;
        QTest::newRow("41") << forty + "b" << forty + "…";
        // A character of two units straddling the cut stays whole (dropped).
        const QString emoji = QString(39, QLatin1Char('a')) + QStringLiteral("😀x");
        QTest::newRow("pair at the cut") << emoji << QString(39, QLatin1Char('a')) + "…";
    }
    void cut()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(cutText(text), shown);
    }

    void columnsAndFilter()
    {
        // Notes 1, 3 and 5 carry the tag "tek"; notes 2 and 4 carry none.
        QList<Note> five;
        for (int i = 1; i <= 5; ++i)
            five << note(i, QString::number(i), {}, i % 2 ? QStringList{"tek"} : QStringList{});
        // splitColumns alternates by position: notes 1, 3 and 5 go left and 2 and 4 go right. So
        // the left column has three notes, the third being 5, and the right column's second is 4.
        const auto [l, r] = splitColumns(five);
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[2].id, 5);
        QCOMPARE(r[1].id, 4);
        const QList<Note> results{note(9, "s", {}, {"tek"}), note(8, "t", {})};
        // A query of only blanks counts as no search and no tag is chosen, so all five listed
        // notes show and the results are ignored.
        QCOMPARE(shownNotes(five, results, QStringLiteral("  "), std::nullopt).size(), 5);
        // With a query, the search results stand in for the notes list; note 9 is not among the
        // five. The tag "tek" then keeps note 9 and drops note 8.
        const QList<Note> both = shownNotes(five, results, QStringLiteral("s"), QStringLiteral("tek"));
        QCOMPARE(both.size(), 1);
        QCOMPARE(both[0].id, 9);
    }

    void newestCopy_data()
    {
        // A stamp of -1 leaves that copy out; otherwise it becomes the copy's updatedAt.
        QTest::addColumn<qint64>("listStamp");   // -1: not in the notes list
        QTest::addColumn<qint64>("searchStamp"); // -1: not among the search results
        QTest::addColumn<bool>("withFallback");
        QTest::addColumn<QString>("expected"); // which copy, or "" for none
        // When the stamps are equal, the notes list wins, as it is the first source passed.
        // Otherwise the later updatedAt wins. The caller's copy is used only when neither source
        // holds note 4.
        QTest::newRow("same stamp: the notes list") << qint64(0) << qint64(0) << true << "list";
        QTest::newRow("search result edited later") << qint64(10) << qint64(20) << true << "search";
        QTest::newRow("list edited later") << qint64(30) << qint64(20) << false << "list";
        QTest::newRow("only in the search results") << qint64(-1) << qint64(0) << true << "search";
        QTest::newRow("held nowhere: the caller's copy") << qint64(-1) << qint64(-1) << true << "fallback";
        QTest::newRow("held nowhere, no copy given") << qint64(-1) << qint64(-1) << false << "";
    }
    void newestCopy()
    {
        QFETCH(qint64, listStamp);
        QFETCH(qint64, searchStamp);
        QFETCH(bool, withFallback);
        QFETCH(QString, expected);
        // Every copy has id 4 and a title naming its source, so the title of the result tells
        // which copy was chosen.
        auto copy = [](const QString &title, qint64 stamp) {
            Note n = note(4, title, {});
            n.updatedAt = stamp;
            return n;
        };
        // Note 1 is placed ahead of note 4 in the list, so the lookup has to match by id and not
        // by position.
        QList<Note> list{note(1, "başka", {})}, results;
        if (listStamp >= 0)
            list << copy(QStringLiteral("list"), listStamp);
        if (searchStamp >= 0)
            results << copy(QStringLiteral("search"), searchStamp);
        const std::optional<Note> fallback =
            withFallback ? std::optional(copy(QStringLiteral("fallback"), 0)) : std::nullopt;
        // The sources are searched as given, the list and then the results. With no fallback and
        // note 4 held nowhere, the result is nullopt and the compared title is the empty string.
        const std::optional<Note> got = tivu::newestCopy(4, {&list, &results}, fallback);
        QCOMPARE(got ? got->title : QString(), expected);
    }

    // --- the board ---

    void boardOpensAndSearches()
    {
        NotlarScreen *board = openBoard();
        // init cleared the frames, so the first two frames are the ones the board sent on opening.
        QTRY_VERIFY_WITH_TIMEOUT(server()->frames().size() >= 2, 10000);
        QCOMPARE(server()->frames()[0].type(), QStringLiteral("noteList"));
        QCOMPARE(server()->frames()[1].type(), QStringLiteral("noteTagList"));

        board->setSearching(true);
        // A letter typed and deleted again leaves no search for the empty text.
        QTest::keyClicks(board->searchInput(), QStringLiteral("x"));
        QVERIFY(board->searchPending());
        QTest::keyClick(board->searchInput(), Qt::Key_Backspace);
        QVERIFY(!board->searchPending());
        // The marker proves that no noteSearch was sent at all, rather than merely not arrived
        // yet.
        QVERIFY(ofType(sentUpToMarker(), "noteSearch").isEmpty());
        // The text is typed in two pieces, " sü" and "t ", yet exactly one noteSearch goes out,
        // and its query is trimmed to "süt".
        typeText(board->searchInput(), QStringLiteral(" sü"));
        typeText(board->searchInput(), QStringLiteral("t "));
        QTRY_VERIFY_WITH_TIMEOUT(!server()->framesOfType(QStringLiteral("noteSearch")).isEmpty(), 10000);
        const QList<WsFrame> all = sentUpToMarker();
        const QList<WsFrame> searches = ofType(all, "noteSearch");
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches[0].json["query"], "süt");
    }

    void boardShowsColumnsAndChips()
    {
        NotlarScreen *board = openBoard();
        // Notes 1 to 5: note 2's title is only blanks and note 1 is pinned. Odd ids carry the tag
        // ev and even ids the tag iş.
        json items = json::array();
        for (int i = 1; i <= 5; ++i)
            items.push_back(noteJson(i, i == 2 ? "   " : "Not başlığı", "Bir iki üç dört beş",
                                     i % 2 ? json::array({"ev"}) : json::array({"iş"}), i == 1));
        server()->send({{"t", "notes"}, {"items", items}});
        server()->send({{"t", "noteTags"}, {"items", {"ev", "iş"}}});
        QTRY_COMPARE_WITH_TIMEOUT(board->shown().size(), 5, 10000);
        settle();
        // The cards alternate between the columns in list order, so 1, 3 and 5 go left and 2 and 4
        // go right.
        QCOMPARE(cardIds(board, 0), (QStringList{"1", "3", "5"}));
        QCOMPARE(cardIds(board, 1), (QStringList{"2", "4"}));
        // A title of blanks shows no title line.
        QVERIFY(!board->hasTitleLine(2));
        QVERIFY(board->hasTitleLine(1));
        shoot(win->frame.get(), QStringLiteral("notes_board"));

        // Right click (the desktop's long press) opens the card menu; a click opens the editor.
        const QRect third = board->cardRect(3);
        QVERIFY(!third.isEmpty());
        QContextMenuEvent ctx(QContextMenuEvent::Mouse, third.center(),
                              board->cardsView()->mapToGlobal(third.center()));
        QApplication::sendEvent(board->cardsView(), &ctx);
        // The sheet with a "Renk" row is the card menu. It is closed, and the test waits until no
        // overlay is left, before card 4 is clicked.
        QTRY_VERIFY(actionRow(win->overlays()->top(), QStringLiteral("Renk")));
        win->overlays()->top()->close();
        QTRY_COMPARE(win->overlays()->count(), 0);
        QTest::mouseClick(board->cardsView(), Qt::LeftButton, {}, board->cardRect(4).center());
        QTRY_VERIFY(qobject_cast<NoteEditorScreen *>(win->nav()->top()));
        QCOMPARE(qobject_cast<NoteEditorScreen *>(win->nav()->top())->noteId(), std::optional<qint64>(4));
        // Leaving an untouched editor brings the board back to the top.
        qobject_cast<NoteEditorScreen *>(win->nav()->top())->leave();
        QTRY_COMPARE(win->nav()->top(), board);

        // The chips come from the tag pool that the noteTags frame filled. Choosing iş keeps notes
        // 2 and 4, with note 2 first.
        QTRY_COMPARE(svc().noteTagPool, (QStringList{"ev", "iş"}));
        settle();
        QPushButton *chip = nullptr;
        for (QPushButton *b : board->chipRow()->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("iş"))
                chip = b;
        QVERIFY(chip);
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_COMPARE(board->shown().size(), 2);
        QCOMPARE(board->shown()[0].id, 2);
    }

    // Every colour, a pin, titles and bodies cut short, attachments and tags,
    // a chosen chip and a search: each card is filled with its note's colour.
    void boardLooks()
    {
        NotlarScreen *board = openBoard();
        QList<Note> notes;
        // The first entry is no colour, then one entry per named colour. Note i+1 gets colours[i],
        // so note 1 has no colour.
        QList<std::optional<QString>> colours{std::nullopt};
        for (const NoteColour &c : noteColours())
            colours << c.name;
        for (int i = 0; i < colours.size(); ++i) {
            Note n = note(i + 1, QStringLiteral("Renkli not %1").arg(i + 1), QStringLiteral("kısa gövde"),
                          i % 2 ? QStringList{"ev"} : QStringList{"iş", "okul", "çok uzun bir etiket adı"});
            n.color = colours[i];
            n.pinned = i == 2;
            notes << n;
        }
        // Note 2 gets a title too long for two lines, note 4 a long body, and note 5 two
        // attachments. Together they cover the cut and attachment cases.
        notes[1].title =
            QStringLiteral("Bir başlık ki iki satıra sığmayacak kadar uzun, sonu üç noktayla biter");
        notes[3].body = QStringLiteral("satır ").repeated(80);
        notes[4].files = {NoteFile{1, QStringLiteral("a.png"), QStringLiteral("/files/1")},
                          NoteFile{2, QStringLiteral("b.txt"), QStringLiteral("/files/2")}};
        svc().notes = notes;
        svc().noteTagPool = {QStringLiteral("ev"), QStringLiteral("iş"), QStringLiteral("okul")};
        board->rebuild();
        settle();
        // The grab is in device pixels while cardRect is in logical ones, hence the scaling by
        // devicePixelRatio. The sample point is 5 px inside each card's left edge, at its vertical
        // centre, and it must hold the fill for the note's colour.
        const QImage shot = board->cardsView()->grab().toImage();
        for (const Note &n : notes) {
            const QRect r = board->cardRect(n.id);
            const QPoint inside = (QPoint(r.left() + 5, r.center().y())) * shot.devicePixelRatio();
            QCOMPARE(shot.pixelColor(inside), notBg(n.color));
        }
        shoot(win->frame.get(), QStringLiteral("notes_board_colours"));

        // Choosing ev keeps the notes at odd indexes, and the test expects three of them.
        for (QPushButton *b : board->chipRow()->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("ev"))
                QTest::mouseClick(b, Qt::LeftButton);
        QTRY_COMPARE(board->shown().size(), 3);
        settle();
        shoot(win->frame.get(), QStringLiteral("notes_board_chip"));

        // The results hold the notes at index 2 (tags iş, okul and the long one) and index 3 (ev).
        // With ev still chosen, only the second stays, so one card shows. The chip filter applies
        // to search results too.
        svc().noteSearchResults = {notes[2], notes[3]};
        board->setSearching(true);
        typeText(board->searchInput(), QStringLiteral("renk"));
        QTRY_COMPARE(board->shown().size(), 1);
        settle();
        shoot(win->frame.get(), QStringLiteral("notes_board_search"));
    }

    // A card opens the editor on the newest copy the service holds: a list
    // that changes only a note's link reaches the card, and a search hit
    // older than the list gives way to it. Leaving after an edit keeps the link.
    void cardOpensTheNewestCopy_data()
    {
        QTest::addColumn<bool>("viaSearch");
        QTest::newRow("the link arrives in a later list") << false;
        QTest::newRow("a search hit from before the link") << true;
    }
    void cardOpensTheNewestCopy()
    {
        QFETCH(bool, viaSearch);
        NotlarScreen *board = openBoard();
        // The same note 4 in two forms: plain, and a copy with a chat link to 12. Neither copy
        // gets a stamp from noteJson, yet the editor must open on the linked one.
        const json plain = noteJson(4, "Toplantı", "saat 3");
        json linked = plain;
        linked["link"] = {{"kind", "chat"}, {"chatKind", "direct"}, {"refId", 12}, {"label", "Zeynep"}};
        server()->send({{"t", "notes"}, {"items", {plain}}});
        QTRY_COMPARE_WITH_TIMEOUT(board->shown().size(), 1, 10000);
        // In the search case, the search results hold the plain copy received before the linked
        // list.
        if (viaSearch) {
            board->setSearching(true);
            typeText(board->searchInput(), QStringLiteral("Top"));
            QVERIFY(server()->waitForFrame(QStringLiteral("noteSearch")));
            server()->send({{"t", "noteSearchResult"}, {"items", {plain}}});
            QTRY_VERIFY_WITH_TIMEOUT(!svc().noteSearchResults.isEmpty(), 10000);
        }
        server()->send({{"t", "notes"}, {"items", {linked}}});
        // The click waits until the service's list holds the link, so the card is clicked after
        // the newer copy has arrived.
        QTRY_VERIFY_WITH_TIMEOUT(!svc().notes.isEmpty() && svc().notes[0].link, 10000);
        settle();
        QTest::mouseClick(board->cardsView(), Qt::LeftButton, {}, board->cardRect(4).center());
        QTRY_VERIFY(qobject_cast<NoteEditorScreen *>(win->nav()->top()));
        auto *ed = qobject_cast<NoteEditorScreen *>(win->nav()->top());
        // A note with a link shows the link chip and no button to add a link.
        QVERIFY(ed->link());
        QVERIFY(ed->findChild<QAbstractButton *>(QStringLiteral("linkChip")));
        QVERIFY(!ed->findChild<QAbstractButton *>(QStringLiteral("addLink")));
        ed->titleInput()->setText(QStringLiteral("Toplantı 2"));
        ed->leave();
        QTRY_COMPARE(win->nav()->top(), board);
        const QList<WsFrame> updates = ofType(sentUpToMarker(), "noteUpdate");
        QCOMPARE(updates.size(), 1);
        // The link goes back as kind, refId and chatKind; its label is not sent.
        QCOMPARE(updates[0].json["link"], (json{{"kind", "chat"}, {"refId", 12}, {"chatKind", "direct"}}));
    }

    // "&" in a tag or a link label is shown as written, never as a shortcut mark.
    void chipsShowAmpersands()
    {
        // The pool is set again after opening, before rebuild, so the chips are built from "Ar&Ge"
        // whatever the opening did to the pool.
        svc().noteTagPool = {QStringLiteral("Ar&Ge")};
        NotlarScreen *board = openBoard();
        svc().noteTagPool = {QStringLiteral("Ar&Ge")};
        board->rebuild();
        // A single "&" in a button's text marks a shortcut: "Ar&Ge" as raw text would make Alt+G
        // its mnemonic. The text must give no mnemonic and, once "&&" is read as "&", equal the
        // written text.
        auto shownAsWritten = [](QAbstractButton *b, const QString &text) {
            return b && QKeySequence::mnemonic(b->text()).isEmpty() &&
                   QString(b->text()).replace(QStringLiteral("&&"), QStringLiteral("&")) == text;
        };
        QPushButton *boardChip = board->chipRow()->findChild<QPushButton *>();
        QVERIFY(shownAsWritten(boardChip, QStringLiteral("Ar&Ge")));
        Note n = note(5, QStringLiteral("Plan"), {}, {"Ar&Ge"});
        n.link =
            NoteLink{QStringLiteral("chat"), QStringLiteral("group"), 5, QStringLiteral("Tasarım & Yazılım")};
        NoteEditorScreen *ed = openEditor(n);
        QVERIFY(shownAsWritten(ed->findChild<QAbstractButton *>(QStringLiteral("tag:Ar&Ge")),
                               QStringLiteral("Ar&Ge")));
        QVERIFY(shownAsWritten(ed->findChild<QAbstractButton *>(QStringLiteral("linkChip")),
                               QStringLiteral("Tasarım & Yazılım")));
    }

    // A long board measures at once only what the screen shows and the rest
    // while idle; every card is stacked in its column, the last one can be
    // scrolled into view and a click there finds it.
    void longBoardPlacesEveryCard()
    {
        NotlarScreen *board = openBoard();
        auto *cards = qobject_cast<NoteCardsView *>(board->cardsView()->parentWidget());
        QVERIFY(cards);
        QList<Note> many;
        // 400 notes with bodies of i % 17 * 3 words, from none up to 48. Every fifth note has no
        // title and every third carries two tags, so the card heights vary.
        for (int i = 1; i <= 400; ++i) {
            // Bodies of one to many lines, some notes without a title, some with tags.
            const QString body = QStringLiteral("kelime ").repeated(i % 17 * 3);
            many << note(i, i % 5 ? QStringLiteral("Not %1").arg(i) : QString(), body,
                         i % 3 ? QStringList{} : QStringList{"ev", "iş"});
        }
        svc().notes = many;
        board->rebuild();
        // Just after rebuild, not every card has been measured; the rest are measured while the
        // app is idle.
        QVERIFY(!cards->allMeasured());
        QTRY_VERIFY_WITH_TIMEOUT(cards->allMeasured(), 10000);
        for (int column = 0; column < 2; ++column) {
            const QList<qint64> ids = board->columnIds(column);
            // Alternating placement gives each column 200 cards.
            QCOMPARE(ids.size(), 200);
            for (qsizetype i = 1; i < ids.size(); ++i)
                QCOMPARE(board->cardRect(ids[i]).top(), board->cardRect(ids[i - 1]).bottom() + 1 + 8);
        }
        // Card 400 is the last one in the right column, at the very bottom once the view is
        // scrolled to the end.
        cards->verticalScrollBar()->setValue(cards->verticalScrollBar()->maximum());
        settle();
        const QRect last = board->cardRect(400);
        QVERIFY2(board->cardsView()->rect().contains(last), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                           .arg(last.x())
                                                                           .arg(last.y())
                                                                           .arg(last.width())
                                                                           .arg(last.height())));
        QTest::mouseClick(board->cardsView(), Qt::LeftButton, {}, last.center());
        QTRY_VERIFY(qobject_cast<NoteEditorScreen *>(win->nav()->top()));
        QCOMPARE(qobject_cast<NoteEditorScreen *>(win->nav()->top())->noteId(), std::optional<qint64>(400));
    }

    // From the keyboard: focus reaches the cards with the first one marked,
    // the arrows move along and across the columns, Enter opens the card.
    void cardsFromTheKeyboard_data()
    {
        // With five cards, the left column holds 1, 3 and 5 and the right holds 2 and 4. Down from
        // 1 gives 3, Right gives 2, Down and then Right gives 4. A second Right stays on 2, and
        // End then Down stays on 5.
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<qint64>("opened");
        QTest::newRow("the first card") << QList<int>{} << qint64(1);
        QTest::newRow("down its column") << QList<int>{Qt::Key_Down} << qint64(3);
        QTest::newRow("across") << QList<int>{Qt::Key_Right} << qint64(2);
        QTest::newRow("down and across") << QList<int>{Qt::Key_Down, Qt::Key_Right} << qint64(4);
        QTest::newRow("nothing right of the right column")
            << QList<int>{Qt::Key_Right, Qt::Key_Right} << qint64(2);
        QTest::newRow("nothing below the last") << QList<int>{Qt::Key_End, Qt::Key_Down} << qint64(5);
    }
    void cardsFromTheKeyboard()
    {
        QFETCH(QList<int>, keys);
        QFETCH(qint64, opened);
        NotlarScreen *board = openBoard();
        QList<Note> five;
        for (int i = 1; i <= 5; ++i)
            five << note(i, QStringLiteral("Not %1").arg(i), QStringLiteral("gövde"));
        svc().notes = five;
        board->rebuild();
        settle();
        auto *cards = qobject_cast<NoteCardsView *>(board->cardsView()->parentWidget());
        QVERIFY(cards);
        // Focus goes only to a widget in the active window, so the window is activated and waited
        // for first.
        win->frame->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(win->frame.get()));
        const QImage unmarked = board->cardsView()->grab().toImage();
        // The attribute marks focus as moved by the keyboard, which Qt styles check before drawing
        // a focus frame.
        win->frame->setAttribute(Qt::WA_KeyboardFocusChange);
        // The picture without the mark is taken before the cards get focus, so the two grabs
        // differ only by the mark.
        cards->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(cards->hasFocus());
        QCOMPARE(cards->currentIndex().row(), 0);
        // The focus mark is drawn on the first card and nowhere else.
        const QImage marked = board->cardsView()->grab().toImage();
        const qreal dpr = marked.devicePixelRatio();
        // Cuts a card's area out of a grab, scaling the logical rect to device pixels.
        auto part = [dpr](const QImage &img, const QRect &r) {
            return img.copy(QRect(r.topLeft() * dpr, r.size() * dpr));
        };
        // The first card changes when it gets the focus mark; the second stays pixel for pixel the
        // same.
        QVERIFY(part(marked, board->cardRect(1)) != part(unmarked, board->cardRect(1)));
        QCOMPARE(part(marked, board->cardRect(2)), part(unmarked, board->cardRect(2)));
        for (int key : keys)
            QTest::keyClick(cards, Qt::Key(key));
        QTest::keyClick(cards, Qt::Key_Return);
        QTRY_VERIFY(qobject_cast<NoteEditorScreen *>(win->nav()->top()));
        QCOMPARE(qobject_cast<NoteEditorScreen *>(win->nav()->top())->noteId(),
                 std::optional<qint64>(opened));
    }

    // The editor's tags and the board's colour swatches wrap in a narrow window.
    void rowsWrap()
    {
        // At 320 px, eight tags cannot fit on one line, so the tag row must wrap.
        win->frame->resize(320, 640);
        settle();
        NoteEditorScreen *ed = openEditor(note(5, QStringLiteral("Plan"), {}));
        for (int i = 0; i < 8; ++i)
            ed->addTag(QStringLiteral("etiket-%1").arg(i));
        settle();
        QWidget *tagRow = ed->findChild<QWidget *>(QStringLiteral("tagRow"));
        QVERIFY(tagRow);
        const QWidget *first = ed->findChild<QWidget *>(QStringLiteral("tag:etiket-0"));
        // The row is taller than two chips stacked, and each direct child ends inside the row's
        // width, so nothing runs off the side.
        QVERIFY(tagRow->height() > 2 * first->height());
        for (QWidget *w : tagRow->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            QVERIFY2(w->geometry().right() < tagRow->width(), qPrintable(w->objectName()));
        // The added tags make this leave send an update, and the stack is back to the home screen
        // before the board opens.
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);

        NotlarScreen *board = openBoard();
        // The colour sheet holds seven buttons, and each one must lie wholly inside the sheet's
        // panel at this width.
        board->openColourSheet(note(3, QStringLiteral("a"), {}));
        settle();
        Overlay *sheet = win->overlays()->top();
        const QList<QAbstractButton *> swatches = sheet->findChildren<QAbstractButton *>();
        QCOMPARE(swatches.size(), 7);
        for (QAbstractButton *b : swatches) {
            const QRect r(b->mapTo(sheet->panel(), QPoint(0, 0)), b->size());
            QVERIFY2(sheet->panel()->rect().contains(r), qPrintable(b->objectName()));
        }
        shoot(win->frame.get(), QStringLiteral("notes_colour_sheet_narrow"));
    }

    // The colour menu opens and returns at once (no nested event loop).
    void colourMenuOpensWithoutWaiting()
    {
        NoteEditorScreen *ed = openEditor(note(5, QStringLiteral("Plan"), {}));
        // Should the menu block, this closes it so that the test fails instead of hanging.
        QTimer::singleShot(5000, qApp, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        click(ed->findChild<QAbstractButton *>(QStringLiteral("colourAction")));
        auto *menu = ed->findChild<QMenu *>(QStringLiteral("colourMenu"));
        // Right after the click returns, the menu is already open.
        QVERIFY(menu && menu->isVisible());
        QAction *mor = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == QStringLiteral("Mor"))
                mor = a;
        QVERIFY(mor);
        // The "Mor" row sets the editor's colour, and leaving sends the update with "mor".
        mor->trigger();
        menu->close();
        // Once closed, the menu is no longer among the editor's children.
        QTRY_VERIFY(!ed->findChild<QMenu *>(QStringLiteral("colourMenu")));
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);
        const auto update = server()->waitForFrame(QStringLiteral("noteUpdate"));
        QVERIFY(update);
        QCOMPARE(update->json["color"], "mor");
    }

    void cardMenuSends_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("type");
        QTest::newRow("pin") << "Sabitle"
                             << "noteUpdate";
        QTest::newRow("delete, asking nothing") << "Sil"
                                                << "noteDelete";
    }
    void cardMenuSends()
    {
        QFETCH(QString, row);
        QFETCH(QString, type);
        NotlarScreen *board = openBoard();
        board->openCardMenu(note(7, QStringLiteral("a"), {}));
        settle();
        QAbstractButton *b = nullptr;
        // A row's text can be the button's own text or sit in a label, so both are checked.
        for (QAbstractButton *a : win->overlays()->top()->findChildren<QAbstractButton *>())
            if (a->text() == row || hasLabel(a, row))
                b = a;
        QVERIFY(b);
        click(b);
        QTRY_VERIFY_WITH_TIMEOUT(!server()->framesOfType(type).isEmpty(), 10000);
        const json sent = server()->framesOfType(type)[0].json;
        // Both actions name note 7, and pinning sends pinned true.
        QCOMPARE(sent["id"], 7);
        if (type == QLatin1String("noteUpdate"))
            QCOMPARE(sent["pinned"], true);
        // Either action also closes the card menu.
        QTRY_COMPARE(win->overlays()->count(), 0);
    }

    void colourSheet_data()
    {
        QTest::addColumn<QString>("swatch");
        QTest::addColumn<QString>("sent");
        // Swatches are named "swatch:" plus the colour's name; the one with an empty name stands
        // for no colour.
        QTest::newRow("a colour") << "swatch:mor"
                                  << "mor";
        QTest::newRow("no colour") << "swatch:"
                                   << "";
    }
    void colourSheet()
    {
        QFETCH(QString, swatch);
        QFETCH(QString, sent);
        NotlarScreen *board = openBoard();
        Note n = note(3, QStringLiteral("a"), {});
        n.color = QStringLiteral("mavi");
        board->openColourSheet(n);
        settle();
        // A screenshot is taken only in the "mor" row, with the sheet open over a note coloured
        // mavi.
        if (sent == QLatin1String("mor"))
            shoot(win->frame.get(), QStringLiteral("notes_colour_sheet"));
        auto *b = win->overlays()->top()->findChild<QAbstractButton *>(swatch);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!server()->framesOfType(QStringLiteral("noteUpdate")).isEmpty(), 10000);
        const json f = server()->framesOfType(QStringLiteral("noteUpdate"))[0].json;
        QCOMPARE(f["id"], 3);
        // Choosing no colour sends an empty string, not null.
        QCOMPARE(QString::fromStdString(f["color"].get<std::string>()), sent);
        QTRY_COMPARE(win->overlays()->count(), 0);
    }

    // --- the editor ---

    void editorSendsOnLeaving_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::newRow("untouched sends nothing") << false;
        QTest::newRow("edited sends one update") << true;
    }
    // The stored note is "Toplantı" with body "saat 3", tagged iş, with no colour and no link.
    void editorSendsOnLeaving()
    {
        QFETCH(bool, edit);
        Note n = note(5, QStringLiteral("Toplantı"), QStringLiteral("saat 3"), {"iş"});
        auto *ed = new NoteEditorScreen(n);
        win->nav()->push(ed);
        settle();
        if (edit) {
            // addTag trims " acil " and refuses the second "acil" as a duplicate and "   " as
            // blank, so only acil is added. The tag input is left empty.
            ed->addTag(QStringLiteral("  acil "));
            ed->addTag(QStringLiteral("acil"));
            ed->addTag(QStringLiteral("   "));
            QCOMPARE(ed->tags(), (QStringList{"iş", "acil"}));
            QVERIFY(ed->tagInput()->text().isEmpty());
            ed->setColor(QStringLiteral("sari"));
            shoot(win->frame.get(), QStringLiteral("note_editor"));
        }
        // Leaving without edits sends nothing; after the edits, exactly one update goes out.
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);
        const QList<WsFrame> updates = ofType(sentUpToMarker(), "noteUpdate");
        QCOMPARE(updates.size(), edit ? 1 : 0);
        if (edit) {
            const json f = updates[0].json;
            QCOMPARE(f["id"], 5);
            // The update carries the whole note, the unchanged title and body as well.
            QCOMPARE(f["title"], "Toplantı");
            QCOMPARE(f["body"], "saat 3");
            QCOMPARE(f["color"], "sari");
            QCOMPARE(f["pinned"], false);
            QCOMPARE(f["tags"], json::array({"iş", "acil"}));
            // The note has no link, and the update says so with an explicit null rather than by
            // leaving the key out.
            QVERIFY(f.contains("link") && f["link"].is_null());
        }
    }

    void newNote_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("added");
        // A blank title and body with only a tag and a colour create nothing. A body alone is
        // enough, and the blank title then goes out empty.
        QTest::newRow("empty, with a tag and colour") << " "
                                                      << "  " << false;
        QTest::newRow("blank title, some body") << "   "
                                                << "metin" << true;
    }
    void newNote()
    {
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(bool, added);
        // nullopt opens the editor on a note that does not exist yet.
        auto *ed = new NoteEditorScreen(std::nullopt);
        win->nav()->push(ed);
        settle();
        ed->titleInput()->setText(title);
        ed->bodyInput()->setPlainText(body);
        ed->addTag(QStringLiteral("ev"));
        ed->setColor(QStringLiteral("mor"));
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);
        const QList<WsFrame> adds = ofType(sentUpToMarker(), "noteAdd");
        QCOMPARE(adds.size(), added ? 1 : 0);
        if (added) {
            QCOMPARE(adds[0].json["title"], "");
            QCOMPARE(adds[0].json["body"], "metin");
            QCOMPARE(adds[0].json["tags"], json::array({"ev"}));
        }
    }

    void offlineLeaveKeepsTheEditor()
    {
        auto *ed = new NoteEditorScreen(note(6, QStringLiteral("a"), QStringLiteral("b")));
        win->nav()->push(ed);
        settle();
        ed->titleInput()->setText(QStringLiteral("yeni"));
        // Connections are refused before the clients are closed, so the app cannot reconnect while
        // the editor is left.
        server()->setRefuseConnections(true);
        server()->closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
        // Offline, leaving keeps the editor on the stack, still two deep, and shows the warning.
        ed->leave();
        settle();
        QCOMPARE(win->nav()->depth(), 2);
        QTRY_COMPARE(win->snacks()->currentText(), QStringLiteral("Bağlantı yok — not kaydedilmedi"));
        server()->setRefuseConnections(false);
        QTRY_VERIFY_WITH_TIMEOUT(svc().connected, 10000);
        // Cleared so the update found below is the one from the second leave.
        server()->clearFrames();
        // Once connected again, leaving both pops the editor and sends the title typed before the
        // outage.
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!server()->framesOfType(QStringLiteral("noteUpdate")).isEmpty(), 10000);
        QCOMPARE(server()->framesOfType(QStringLiteral("noteUpdate"))[0].json["title"], "yeni");
    }

    void deleteFromEditor()
    {
        auto *ed = new NoteEditorScreen(note(8, QStringLiteral("a"), {}));
        win->nav()->push(ed);
        settle();
        // The title is edited before deleting, yet only the delete is sent; the edit does not go
        // out as an update.
        ed->titleInput()->setText(QStringLiteral("changed"));
        ed->deleteNote();
        QTRY_COMPARE(win->nav()->depth(), 1);
        const QList<WsFrame> all = sentUpToMarker();
        QCOMPARE(ofType(all, "noteDelete").size(), 1);
        QCOMPARE(ofType(all, "noteUpdate").size(), 0);
    }

    // --- attachments, the wait for a created note, the link ---

    void uploadCreatesWaitsAndAttaches()
    {
        const QByteArray png = pngBytes();
        // These are the files the server lists for note 9 later, after the upload.
        const json files =
            json::array({{{"id", 31}, {"name", "kroki.png"}, {"url", "/files/kroki.png"}},
                         {{"id", 32}, {"name", "teklif-2026.pdf"}, {"url", "/files/teklif.pdf"}}});
        // Note 9 is first listed with no files, so the attachments show only when the later list
        // below arrives.
        answerAddsWithNote9();
        server()->onHttp(QStringLiteral("/upload"), [](const HttpRequest &) {
            return HttpResponse::json({{"ok", true}});
        });
        server()->onHttp(QStringLiteral("/files/kroki.png"),
                         [png](const HttpRequest &) { return HttpResponse::text(png, 200, "image/png"); });
        const QByteArray pdf = QByteArrayLiteral("%PDF-1.4 teklif");
        server()->onHttp(QStringLiteral("/files/teklif.pdf"), [pdf](const HttpRequest &) {
            return HttpResponse::text(pdf, 200, "application/pdf");
        });
        // Note 1 is already held, so of the reply's notes 1 and 9 only 9 is new.
        svc().notes = {note(1, QStringLiteral("Eski"), QStringLiteral("not"))};
        NoteEditorScreen *ed = openEditor(std::nullopt);
        // The graph button stays hidden while the note has no id.
        QVERIFY(!ed->findChild<QWidget *>(QStringLiteral("graphAction"))->isVisibleTo(ed));
        ed->addTag(QStringLiteral("iş"));
        ed->addTag(QStringLiteral("proje"));
        media.dialog->next = {picked(QStringLiteral("kroki.png"), png)};
        ed->pickAndUploadFile();
        QTRY_VERIFY(ed->isUploading());

        // The empty note is created as "Not" and the upload goes to its id.
        const auto add = server()->waitForFrame(QStringLiteral("noteAdd"));
        QVERIFY(add);
        // A note created for an upload with an empty title goes out as "Not", with the tags
        // already chosen.
        QCOMPARE(add->json["title"], "Not");
        QCOMPARE(add->json["tags"], json::array({"iş", "proje"}));
        const auto post = server()->waitForHttp(QStringLiteral("/upload"));
        QVERIFY(post);
        QCOMPARE(post->method, QByteArray("POST"));
        QCOMPARE(post->queryValue(QStringLiteral("kind")), QStringLiteral("note"));
        QCOMPARE(post->queryValue(QStringLiteral("id")), QStringLiteral("9"));
        QCOMPARE(post->queryValue(QStringLiteral("name")), QStringLiteral("kroki.png"));
        // The upload carries the file as is: no enc or nonce in the query, and the body equals the
        // PNG bytes.
        QVERIFY(!QUrlQuery(post->query).hasQueryItem(QStringLiteral("enc")));
        QVERIFY(!QUrlQuery(post->query).hasQueryItem(QStringLiteral("nonce")));
        QCOMPARE(post->body, png);
        QTRY_VERIFY_WITH_TIMEOUT(!ed->isUploading(), 10000);
        // Once the upload is done, the editor has taken id 9 and shows the graph button.
        QCOMPARE(ed->noteId(), std::optional<qint64>(9));
        QVERIFY(ed->findChild<QWidget *>(QStringLiteral("graphAction"))->isVisibleTo(ed));

        // The attachments show when the server lists them.
        json stored = noteJson(9, "Not", "", json::array({"iş", "proje"}));
        stored["files"] = files;
        server()->send({{"t", "notes"}, {"items", {noteJson(1, "Eski", "not"), stored}}});
        QTRY_COMPARE_WITH_TIMEOUT(ed->findChildren<QWidget *>(QStringLiteral("attachment")).size(), 2, 10000);
        QLabel *thumb = ed->findChild<QLabel *>(QStringLiteral("thumbnail"));
        // The thumbnail must load and not be marked broken. It is fetched with the session's token
        // in the query.
        QTRY_VERIFY_WITH_TIMEOUT(!thumb->pixmap().isNull() && !thumb->property("broken").toBool(), 10000);
        QCOMPARE(server()->httpRequestsTo(QStringLiteral("/files/kroki.png"))[0].queryValue(
                     QStringLiteral("token")),
                 QStringLiteral("T1"));

        // A link to a chat, chosen in the picker.
        ed->openLinkPicker();
        settle();
        ActionRow *row = actionRow(win->overlays()->top(), QStringLiteral("Zeynep"));
        QVERIFY(row);
        click(row);
        QTRY_COMPARE(win->overlays()->count(), 0);
        QVERIFY(ed->link());
        shoot(win->frame.get(), QStringLiteral("note_editor_attachments"));

        // A file that is not a picture is fetched by the app with the token and
        // opened as a local copy: the tokened address never leaves for a browser.
        const QList<NoteFile> shown = ed->files();
        ed->openAttachment(shown[1]);
        QTRY_COMPARE_WITH_TIMEOUT(media.opener->files.size(), 1, 10000);
        QVERIFY(media.opener->urls.isEmpty());
        QCOMPARE(media.opener->fileBytes.first(), pdf);
        QVERIFY(!media.opener->files.first().contains(QStringLiteral("token")));
        QCOMPARE(server()->httpRequestsTo(QStringLiteral("/files/teklif.pdf"))[0].queryValue(
                     QStringLiteral("token")),
                 QStringLiteral("T1"));
        // Right click (the desktop's long press) deletes at once; the chip waits for the list.
        QWidget *chip = ed->findChildren<QWidget *>(QStringLiteral("attachment"))[1];
        // The context event stands in for a long press on the second chip. The delete for file 32
        // of note 9 goes out at once, while the chip waits for the next list.
        QContextMenuEvent ctx(QContextMenuEvent::Mouse, QPoint(5, 5), chip->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(chip, &ctx);
        const auto del = server()->waitForFrame(QStringLiteral("noteDeleteFile"));
        QVERIFY(del);
        QCOMPARE(del->json["noteId"], 9);
        QCOMPARE(del->json["fileId"], 32);

        // Leaving sends one update against the note as created: the title is now empty.
        server()->clearFrames();
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);
        const QList<WsFrame> all = sentUpToMarker();
        QCOMPARE(ofType(all, "noteAdd").size(), 0);
        const QList<WsFrame> updates = ofType(all, "noteUpdate");
        QCOMPARE(updates.size(), 1);
        const json u = updates[0].json;
        QCOMPARE(u["id"], 9);
        // The created note is titled "Not" and the editor's title is empty, so the update sends
        // "".
        QCOMPARE(u["title"], "");
        QCOMPARE(u["tags"], json::array({"iş", "proje"}));
        QCOMPARE(u["link"], (json{{"kind", "chat"}, {"refId", 12}, {"chatKind", "direct"}}));
    }

    void uploadFailureStopsTheSpinner_data()
    {
        // Each row expects its own snack text. The stalled row covers a server that never answers,
        // which ends on the no-progress limit.
        QTest::addColumn<int>("status"); // 0: the server never answers
        QTest::addColumn<QString>("text");
        QTest::newRow("server error") << 500 << "Dosya yüklenemedi: HTTP 500";
        QTest::newRow("not found") << 404 << "Dosya yüklenemedi: HTTP 404";
        QTest::newRow("stalled") << 0 << "Dosya yüklenemedi: bağlantı zaman aşımına uğradı";
    }
    void uploadFailureStopsTheSpinner()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        server()->onHttp(QStringLiteral("/upload"), [status](const HttpRequest &) {
            // A held reply still needs a valid status, so 200 stands in when status is 0; hold
            // keeps it from being sent.
            HttpResponse r = HttpResponse::text("nope", status ? status : 200);
            r.hold = status == 0;
            return r;
        });
        NoteEditorScreen *ed = openEditor(note(5, QStringLiteral("Toplantı"), QStringLiteral("saat 3")));
        media.dialog->next = {picked(QStringLiteral("a.txt"), "metin")};
        ed->pickAndUploadFile();
        QVERIFY(server()->waitForHttp(QStringLiteral("/upload")));
        // On failure, the spinner stops and the attach button is enabled again, so the user can
        // retry.
        QTRY_COMPARE_WITH_TIMEOUT(win->snacks()->currentText(), text, 10000);
        QVERIFY(!ed->isUploading());
        QVERIFY(ed->findChild<QWidget *>(QStringLiteral("attachAction"))->isEnabled());
        QVERIFY(!ed->findChild<QWidget *>(QStringLiteral("uploadSpinner"))->isVisible());
    }

    // A reply that keeps arriving, slower than the no-progress limit in total,
    // is not cut off.
    void slowUploadThatMovesSucceeds()
    {
        // 16 bytes, one every 200 ms. Each gap is well under the 1.5 s limit, while the whole
        // reply takes about 3.2 s.
        server()->onHttp(QStringLiteral("/upload"), [](const HttpRequest &) {
            HttpResponse r = HttpResponse::text(QByteArray(16, 'x'));
            r.trickleBytes = 1;
            r.trickleIntervalMs = 200; // about 3.2 s in all, against a 1.5 s limit
            return r;
        });
        QElapsedTimer clock;
        clock.start();
        NoteEditorScreen *ed = openEditor(note(5, QStringLiteral("Toplantı"), {}));
        media.dialog->next = {picked(QStringLiteral("a.txt"), "metin")};
        ed->pickAndUploadFile();
        QTRY_VERIFY(ed->isUploading());
        QTRY_VERIFY_WITH_TIMEOUT(!ed->isUploading(), 15000);
        // More than 1.5 s passed in all, so the total ran past the limit, and still no error snack
        // appears.
        QVERIFY(clock.elapsed() > 1500);
        settle();
        QVERIFY(win->snacks()->currentText().isEmpty());
    }

    void uploadReportsBytesSent()
    {
        server()->onHttp(QStringLiteral("/upload"),
                         [](const HttpRequest &) { return HttpResponse::json({}); });
        // A 300 KiB body.
        const QByteArray body(300 * 1024, 'z');
        qint64 sent = 0;
        std::optional<HttpResult> done;
        QObject context;
        // The progress callback keeps the last byte count it was given, and the done callback
        // keeps the result.
        HttpClient::instance().upload(
            QUrl(server()->httpUrl(QStringLiteral("/upload?kind=note&id=1"))), body, {}, &context,
            [&sent](qint64 bytes, qint64) { sent = bytes; }, [&done](const HttpResult &r) { done = r; },
            1000);
        QTRY_VERIFY_WITH_TIMEOUT(done.has_value(), 10000);
        QCOMPARE(done->status, 200);
        // The last progress report equals the body size, and the server received the whole body.
        QCOMPARE(sent, body.size());
        QCOMPARE(server()->httpRequestsTo(QStringLiteral("/upload"))[0].body.size(), body.size());
    }

    void fileOverTheLimitIsRefused()
    {
        NoteEditorScreen *ed = openEditor(note(5, QStringLiteral("Toplantı"), {}));
        PickedFile big;
        big.path = QStringLiteral("/tmp/film.mkv");
        big.name = QStringLiteral("film.mkv");
        // Only a size is set, one byte over the dialog's read limit; the file has no bytes behind
        // it.
        big.size = FileDialog::kMaxReadBytes + 1;
        media.dialog->next = {big};
        ed->pickAndUploadFile();
        QTRY_COMPARE(win->snacks()->currentText(), QStringLiteral("Dosya çok büyük (en fazla 200 MB)"));
        QVERIFY(!ed->isUploading());
        // A frame round trip passes before the check, and still no upload request has reached the
        // server.
        svc().loadTimeline();
        QVERIFY(server()->waitForFrame(QStringLiteral("timelineList")));
        QVERIFY(server()->httpRequestsTo(QStringLiteral("/upload")).isEmpty());
    }

    void createdNoteNeverArrives()
    {
        // With init's silent noteAdd handler, the created note never appears.
        NoteEditorScreen *ed = openEditor(std::nullopt);
        media.dialog->next = {picked(QStringLiteral("a.txt"), "metin")};
        ed->pickAndUploadFile();
        QVERIFY(server()->waitForFrame(QStringLiteral("noteAdd")));
        // After the create wait, 4000 ms as set in initTestCase, the editor gives up. It shows the
        // snack, keeps no id and uploads nothing.
        QTRY_COMPARE_WITH_TIMEOUT(win->snacks()->currentText(),
                                  QStringLiteral("Not kaydedilemedi, tekrar dener misin?"), 10000);
        QVERIFY(!ed->isUploading());
        QVERIFY(!ed->noteId());
        QVERIFY(server()->httpRequestsTo(QStringLiteral("/upload")).isEmpty());
    }

    // Left before the created note has appeared: no second add; the note gets
    // the last edits and the upload once it is listed.
    void leftWhileTheNoteIsCreated()
    {
        server()->onHttp(QStringLiteral("/upload"),
                         [](const HttpRequest &) { return HttpResponse::json({}); });
        NoteEditorScreen *ed = openEditor(std::nullopt);
        ed->titleInput()->setText(QStringLiteral("Liste"));
        media.dialog->next = {picked(QStringLiteral("a.txt"), "metin")};
        ed->pickAndUploadFile();
        QVERIFY(server()->waitForFrame(QStringLiteral("noteAdd")));
        // These edits come after the add has been sent, so they reach the note only through the
        // later update.
        ed->titleInput()->setText(QStringLiteral("Liste 2"));
        ed->setPinned(true);
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);
        // The list shows note 9 as the add created it, titled "Liste", after the editor has
        // already been left.
        server()->send({{"t", "notes"}, {"items", {noteJson(9, "Liste", "")}}});
        const auto post = server()->waitForHttp(QStringLiteral("/upload"));
        QVERIFY(post);
        // The upload goes to the new id, and the update carries the later title and the pin.
        QCOMPARE(post->queryValue(QStringLiteral("id")), QStringLiteral("9"));
        const auto update = server()->waitForFrame(QStringLiteral("noteUpdate"));
        QVERIFY(update);
        QCOMPARE(update->json["id"], 9);
        QCOMPARE(update->json["title"], "Liste 2");
        QCOMPARE(update->json["pinned"], true);
        // Exactly one add was sent, so leaving during the wait did not send a second one.
        QCOMPARE(ofType(sentUpToMarker(), "noteAdd").size(), 1);
    }

    // Offline, every back press during the wait for the created note warns
    // and keeps the editor; only a second press within 3 s leaves.
    void offlineBackDuringTheWait()
    {
        // The manual clock drives the 3 s window through advance, without real waiting; it is
        // detached again at the end.
        ManualClock clock;
        setClock(&clock);
        NoteEditorScreen *ed = openEditor(std::nullopt);
        ed->titleInput()->setText(QStringLiteral("Liste"));
        media.dialog->next = {picked(QStringLiteral("a.txt"), "metin")};
        ed->pickAndUploadFile();
        QVERIFY(server()->waitForFrame(QStringLiteral("noteAdd")));
        server()->setRefuseConnections(true);
        server()->closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
        const QString warning = QStringLiteral("Bağlantı yok — not kaydedilmedi");
        ed->leave();
        settle();
        QCOMPARE(win->nav()->depth(), 2);
        QTRY_COMPARE(win->snacks()->currentText(), warning);
        shoot(win->frame.get(), QStringLiteral("note_editor_offline"));
        // Later than 3 s: a new warning, still in the editor.
        clock.advance(3500);
        ed->leave();
        settle();
        QCOMPARE(win->nav()->depth(), 2);
        QCOMPARE(ed->titleInput()->text(), QStringLiteral("Liste"));
        // Within 3 s of it: the user leaves knowingly.
        clock.advance(1000);
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);
        setClock(nullptr);
        // Connections are allowed again before the test ends, and it waits for the reconnect.
        server()->setRefuseConnections(false);
        QTRY_VERIFY_WITH_TIMEOUT(svc().connected, 10000);
    }

    void leavingKeepsWhatWasTyped_data()
    {
        QTest::addColumn<bool>("newNote");
        QTest::newRow("a tag typed without Enter") << false;
        QTest::newRow("a new note pinned") << true;
    }
    void leavingKeepsWhatWasTyped()
    {
        QFETCH(bool, newNote);
        // Each add is answered with notes 1 and 9, and the update must go to 9, not to note 1.
        answerAddsWithNote9();
        // Note 1 is another note, not yet listed here: it must not take the pin.
        NoteEditorScreen *ed = openEditor(
            newNote ? std::nullopt : std::optional(note(5, QStringLiteral("Toplantı"), {}, {"iş"})));
        if (newNote) {
            ed->titleInput()->setText(QStringLiteral("Liste"));
            // The pin is set on a note that is not yet stored. Leaving creates the note and then
            // sends an update with the pin to id 9.
            click(ed->findChild<QAbstractButton *>(QStringLiteral("pinAction")));
        } else {
            // The tag is typed but not confirmed with Enter; leaving still adds it, trimmed.
            typeText(ed->tagInput(), QStringLiteral(" acil "));
        }
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);
        const auto update = server()->waitForFrame(QStringLiteral("noteUpdate"));
        QVERIFY(update);
        if (newNote) {
            QCOMPARE(update->json["id"], 9);
            QCOMPARE(update->json["title"], "Liste");
            QCOMPARE(update->json["pinned"], true);
            QCOMPARE(ofType(sentUpToMarker(), "noteAdd").size(), 1);
        } else {
            QCOMPARE(update->json["tags"], json::array({"iş", "acil"}));
        }
    }

    // A server slower than the old 6 s: the editor keeps waiting, with its
    // progress shown, and the upload then goes to the new note.
    void slowServerIsWaitedFor()
    {
        // The wait for the created note gets the editor's own kCreateWaitMs instead of this
        // suite's 4000, so a list that comes after 7 s is still waited for.
        NoteEditorScreen::setTimings(NoteEditorScreen::kCreateWaitMs, 1500);
        server()->onHttp(QStringLiteral("/upload"),
                         [](const HttpRequest &) { return HttpResponse::json({}); });
        NoteEditorScreen *ed = openEditor(std::nullopt);
        media.dialog->next = {picked(QStringLiteral("a.txt"), "metin")};
        ed->pickAndUploadFile();
        QVERIFY(server()->waitForFrame(QStringLiteral("noteAdd")));
        QElapsedTimer waited;
        waited.start();
        // The list with note 9 is sent 7 s after the add.
        QTimer::singleShot(7000, server(), [this] {
            server()->send({{"t", "notes"}, {"items", {noteJson(9, "Not", "")}}});
        });
        // At 6.5 s, the editor is still waiting, with its spinner shown.
        QTRY_VERIFY_WITH_TIMEOUT(waited.elapsed() > 6500, 20000);
        QVERIFY(ed->isUploading());
        QVERIFY(ed->findChild<QWidget *>(QStringLiteral("uploadSpinner"))->isVisible());
        const auto post = server()->waitForHttp(QStringLiteral("/upload"), 30000);
        // The timings are restored before the QVERIFY below, which would return early on failure
        // and leave the long wait for later tests.
        NoteEditorScreen::setTimings(4000, 1500);
        QVERIFY(post);
        QCOMPARE(post->queryValue(QStringLiteral("id")), QStringLiteral("9"));
        QVERIFY(win->snacks()->currentText().isEmpty());
    }

    // Left during the wait and the note never appears: the user hears of it.
    void leftAndTheNoteNeverAppears()
    {
        NoteEditorScreen *ed = openEditor(std::nullopt);
        ed->titleInput()->setText(QStringLiteral("Liste"));
        media.dialog->next = {picked(QStringLiteral("a.txt"), "metin")};
        ed->pickAndUploadFile();
        QVERIFY(server()->waitForFrame(QStringLiteral("noteAdd")));
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);
        // The 15 s allows for the 4 s wait, after which the snack shows even though the editor is
        // already gone.
        QTRY_COMPARE_WITH_TIMEOUT(win->snacks()->currentText(),
                                  QStringLiteral("Not kaydedilemedi, tekrar dener misin?"), 15000);
    }

    void linkPicker_data()
    {
        QTest::addColumn<QString>("row");
        // The link is compared as parsed JSON, so key order does not matter. Chats carry a
        // chatKind; tasks and events do not.
        QTest::addColumn<QString>("link"); // JSON text
        QTest::newRow("contact") << "Ali"
                                 << R"({"kind":"chat","refId":7,"chatKind":"direct"})";
        QTest::newRow("channel") << "Şirket Duyuruları"
                                 << R"({"kind":"chat","refId":9,"chatKind":"group"})";
        QTest::newRow("task") << "Sunumu hazırla"
                              << R"({"kind":"task","refId":3})";
        QTest::newRow("event") << "Lansman"
                               << R"({"kind":"event","refId":8})";
    }
    void linkPicker()
    {
        QFETCH(QString, row);
        QFETCH(QString, link);
        NoteEditorScreen *ed = openEditor(note(5, QStringLiteral("Toplantı"), {}));
        // A task and an event are sent so the picker has rows for its task and event sections.
        server()->send({{"t", "tasks"}, {"items", {{{"id", 3}, {"title", "Sunumu hazırla"}}}}});
        server()->send(
            {{"t", "events"}, {"items", {{{"id", 8}, {"title", "Lansman"}, {"startAt", 1760000000000}}}}});
        QTRY_VERIFY_WITH_TIMEOUT(!svc().tasks.isEmpty() && !svc().events.isEmpty(), 10000);
        click(ed->findChild<QAbstractButton *>(QStringLiteral("addLink")));
        QTRY_VERIFY(actionRow(win->overlays()->top(), row));
        QStringList sections;
        for (QLabel *l : win->overlays()->top()->findChildren<QLabel *>(QStringLiteral("pickerSection")))
            sections << l->text();
        // The sections come in this order: chat, task, event.
        QCOMPARE(sections, (QStringList{"Sohbet", "Görev", "Etkinlik"}));
        click(actionRow(win->overlays()->top(), row));
        QTRY_COMPARE(win->overlays()->count(), 0);
        // The picked row's text becomes the link's label.
        QCOMPARE(ed->link()->label, row);
        settle();
        QVERIFY(ed->findChild<QAbstractButton *>(QStringLiteral("linkChip")));
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);
        const auto update = server()->waitForFrame(QStringLiteral("noteUpdate"));
        QVERIFY(update);
        QCOMPARE(update->json["link"], json::parse(link.toStdString()));
    }

    void openLink_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("refId");
        QTest::addColumn<QString>("opened");
        // A chat link opens a chat screen keyed "direct:12" and a task link opens the tasks route.
        // An event link opens the calendar on the event's start when the event is held, and on
        // today when it is not.
        QTest::newRow("chat") << "chat" << qint64(12) << "chat direct:12";
        QTest::newRow("task") << "task" << qint64(3) << "tasks";
        QTest::newRow("event held") << "event" << qint64(8) << "calendar 1760000000000";
        QTest::newRow("event not held: today") << "event" << qint64(99) << "calendar today";
    }
    void openLink()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, refId);
        QFETCH(QString, opened);
        CalEvent held;
        held.id = 8;
        held.startAt = 1760000000000;
        // Only event 8 is held, so refId 99 finds nothing.
        svc().events = {held};
        QString seen;
        // The task and calendar routes are replaced by lambdas that record what was asked. They
        // are emptied again at the end so later tests do not call them.
        routes().tasks.open = [&seen](QWidget *) { seen = QStringLiteral("tasks"); };
        routes().calendarDay = [&seen](QWidget *, const std::optional<QDateTime> &day) {
            seen = QStringLiteral("calendar ") +
                   (day ? QString::number(day->toMSecsSinceEpoch()) : QStringLiteral("today"));
        };
        Note n = note(5, QStringLiteral("Toplantı"), {});
        n.link = NoteLink{
            kind, kind == QLatin1String("chat") ? std::optional(QStringLiteral("direct")) : std::nullopt,
            refId, QStringLiteral("Bağ")};
        NoteEditorScreen *ed = openEditor(n);
        click(ed->findChild<QAbstractButton *>(QStringLiteral("linkChip")));
        if (kind == QLatin1String("chat")) {
            QTRY_VERIFY(qobject_cast<ChatScreen *>(win->nav()->top()));
            // A chat opens on the navigation stack instead, so its key is read from the screen on
            // top.
            seen = QStringLiteral("chat ") + qobject_cast<ChatScreen *>(win->nav()->top())->chat.key();
        }
        QCOMPARE(seen, opened);
        routes().tasks.open = {};
        routes().calendarDay = {};
        // Returns to the first screen, whatever the link opened.
        win->nav()->popToFirst();
    }

    void graphButtons()
    {
        NoteEditorScreen *ed = openEditor(note(5, QStringLiteral("  Toplantı "), {}, {"iş"}));
        // The graph button asks for the neighbours of note 5 by its id.
        click(ed->findChild<QAbstractButton *>(QStringLiteral("graphAction")));
        QTRY_VERIFY(qobject_cast<GraphScreen *>(win->nav()->top()));
        auto req = server()->waitForFrame(QStringLiteral("graphNeighbors"));
        QVERIFY(req);
        QCOMPARE(req->json["kind"], "note");
        QCOMPARE(req->json["refId"], 5);
        win->nav()->pop();
        QTRY_COMPARE(win->nav()->top(), ed);
        // Cleared so the frame found next comes from the tag chip.
        server()->clearFrames();
        click(ed->findChild<QAbstractButton *>(QStringLiteral("tag:iş")));
        QTRY_VERIFY(qobject_cast<GraphScreen *>(win->nav()->top()));
        req = server()->waitForFrame(QStringLiteral("graphNeighbors"));
        QVERIFY(req);
        QCOMPARE(req->json["kind"], "tag");
        // A tag chip asks for the tag's neighbours, with the tag text as a string refId.
        QCOMPARE(req->json["refId"], "iş");
    }

    // --- the linked-notes sheet ---

    // The sheet opens at half the window's height whatever it holds, its
    // handle drags it up to 90 %, and its rows scroll inside it.
    void linkedNotesSheet()
    {
        // The request names chat 12 with its chatKind. The sheet shows its empty label until the
        // list arrives.
        openLinkedNotes(win->home, QStringLiteral("chat"), 12, QStringLiteral("Zeynep"),
                        QStringLiteral("direct"));
        QTRY_VERIFY_WITH_TIMEOUT(!server()->framesOfType(QStringLiteral("noteListForLink")).isEmpty(), 10000);
        const json req = server()->framesOfType(QStringLiteral("noteListForLink"))[0].json;
        QCOMPARE(req["kind"], "chat");
        QCOMPARE(req["chatKind"], "direct");
        QCOMPARE(req["refId"], 12);
        QVERIFY(win->overlays()->top()->findChild<QLabel *>(QStringLiteral("linkedEmpty")));
        // Note 1 has no title and a 41-character body. Note 2 has a blank title and the body
        // "alt". Note 3 has a title and no body.
        server()->send({{"t", "linkedNotes"},
                        {"items",
                         {noteJson(1, "", std::string(41, 'k').c_str()), noteJson(2, "  ", "alt"),
                          noteJson(3, "Başlık", ""), noteJson(4, "Alışveriş", "süt, ekmek"),
                          noteJson(5, "Toplantı", "perşembe saat 3, salon B")}}});
        QTRY_COMPARE_WITH_TIMEOUT(
            win->overlays()->top()->findChildren<QWidget *>(QStringLiteral("linkedRow")).size(), 5, 10000);
        settle();
        Overlay *sheet = win->overlays()->top();
        const auto rows = sheet->findChildren<QWidget *>(QStringLiteral("linkedRow"));
        // Without a title, the row shows the body cut to 40 characters plus "…".
        QCOMPARE(rows[0]->findChild<QLabel *>(QStringLiteral("rowTitle"))->text(), QString(40, 'k') + "…");
        // The row for note 2 has a subtitle line, while note 3, with an empty body, has none.
        QVERIFY(rows[1]->findChild<QLabel *>(QStringLiteral("rowSubtitle")));
        QVERIFY(!rows[2]->findChild<QLabel *>(QStringLiteral("rowSubtitle")));

        const int windowH = win->frame->height();
        // Half the window's height, with 2 px allowed for rounding.
        QVERIFY2(std::abs(sheet->panel()->height() - windowH / 2) <= 2,
                 qPrintable(QString::number(sheet->panel()->height())));
        shoot(win->frame.get(), QStringLiteral("notes_linked_sheet"));
        // Every row can be brought into view inside the sheet.
        auto *scroll = rows[0]->parentWidget()->parentWidget()->parentWidget();
        auto *area = qobject_cast<QScrollArea *>(scroll);
        QVERIFY(area);
        QVERIFY(fullyShown(rows[0]));
        for (QWidget *r : rows) {
            // With zero margins, the row is scrolled just into view, and then no ancestor may clip
            // it.
            area->ensureWidgetVisible(r, 0, 0);
            settle();
            QVERIFY2(fullyShown(r), qPrintable(r->findChild<QLabel *>(QStringLiteral("rowTitle"))->text()));
        }

        // Dragged up as far as it goes: 90 % of the window, all five rows at once.
        QWidget *handle = sheet->findChild<QWidget *>(QStringLiteral("sheetHandle"));
        QVERIFY(handle);
        // A drag of the full window height upwards asks for more than the sheet allows, so its
        // height stops at 90 % of the window.
        drag(handle, -windowH);
        QTRY_VERIFY(std::abs(sheet->panel()->height() - int(windowH * 0.9)) <= 2);
        // Scrolled back to the top, all five rows fit at once.
        area->verticalScrollBar()->setValue(0);
        settle();
        for (QWidget *r : rows)
            QVERIFY(fullyShown(r));
        shoot(win->frame.get(), QStringLiteral("notes_linked_sheet_dragged"));

        // Clicking a row closes the sheet and opens that note in the editor.
        QTest::mouseClick(rows[2], Qt::LeftButton);
        QTRY_COMPARE(win->overlays()->count(), 0);
        QTRY_VERIFY(qobject_cast<NoteEditorScreen *>(win->nav()->top()));
    }
};

TIVU_TEST_MAIN(TestNotes)
#include "tst_notes.moc"
