// The notes board, the note editor and the linked-notes sheet against the fake
// server: what each sends, what it shows from the server's lists, and the
// rules of the editor's save on leaving.
#include "messaging/home_test_util.h"

#include "workspace/linked_notes.h"
#include "workspace/note_editor.h"
#include "workspace/notes_board.h"
#include "workspace/notes_logic.h"

#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tivu;
using namespace tivu::test;

namespace
{

// Builds a note in the shape the server sends, always with an empty files array.
json noteJson(qint64 id, const char *title, const char *body, json tags = json::array(), bool pinned = false)
{
    return {{"id", id},     {"title", title},   {"body", body},
            {"tags", tags}, {"pinned", pinned}, {"files", json::array()}};
}

// Builds a note with id, title, body and tags set, leaving colour and pinned at their defaults.
Note note(qint64 id, const QString &title, const QString &body, const QStringList &tags = {})
{
    Note n;
    n.id = id;
    n.title = title;
    n.body = body;
    n.tags = tags;
    return n;
}

// Ids are read from the noteId property of the children named "noteCard", in the order
// findChildren returns them, which the tests take as the column's card order.
QStringList cardIds(QWidget *column)
{
    QStringList out;
    const auto cards = column->findChildren<QWidget *>(QStringLiteral("noteCard"));
    for (QWidget *c : cards)
        out << QString::number(c->property("noteId").toLongLong());
    return out;
}

} // namespace

class TestNotes : public QObject
{
    Q_OBJECT

    HomeEnv env;
    std::unique_ptr<HomeWindow> win;

    FakeServer *server() const { return env.server; }

    // Everything sent before this marker has reached the server.
    QList<WsFrame> sentUpToMarker()
    {
        // loadTimeline sends one more frame, and waiting until it reaches the server means the
        // frames sent before it over the same connection have arrived too. The lambda exists
        // because a failing QTRY_VERIFY returns from the function it sits in, and this function
        // returns a list.
        svc().loadTimeline();
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(!server()->framesOfType(QStringLiteral("timelineList")).isEmpty(),
                                     10000);
        }();
        return server()->frames();
    }
    // Frames are filtered by type while their order is kept.
    QList<WsFrame> ofType(const QList<WsFrame> &frames, const char *type)
    {
        QList<WsFrame> out;
        for (const WsFrame &f : frames)
            if (f.type() == QLatin1String(type))
                out << f;
        return out;
    }

    // A new board is pushed and settled so its first loads have gone out.
    NotlarScreen *openBoard()
    {
        auto *board = new NotlarScreen;
        win->nav()->push(board);
        settle();
        return board;
    }

private Q_SLOTS:
    void initTestCase() { env.start(this); }
    void init()
    {
        env.reset();
        svc().hadState = false;
        // The note, search, tag and linked lists are emptied, so a board never starts out with
        // data from an earlier test.
        svc().notes.clear();
        svc().noteSearchResults.clear();
        svc().noteTagPool.clear();
        svc().linkedNotes.clear();
        win = std::make_unique<HomeWindow>(new HomeScreen);
        QTRY_VERIFY_WITH_TIMEOUT(svc().hadState && svc().connected, 10000);
        settle();
        server()->clearFrames();
    }
    void cleanup()
    {
        win.reset();
        env.finish();
    }

    // --- rules without widgets ---

    void change_data()
    {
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
    // The stored note has title "Alışveriş", body "süt", tags ev and iş, and colour mavi, and the
    // draft's body carries a trailing blank. So blanks around the text and the order of tags never
    // count as a change, while a different title, tag set or colour does.
    void change()
    {
        QFETCH(QString, title);
        QFETCH(QStringList, tags);
        QFETCH(QString, color);
        QFETCH(bool, sent);
        Note stored = note(4, QStringLiteral("Alışveriş"), QStringLiteral("süt"), {"ev", "iş"});
        stored.color = QStringLiteral("mavi");
        NoteDraft d{title,
                    QStringLiteral("süt "),
                    color.isEmpty() ? std::nullopt : std::optional(color),
                    false,
                    tags,
                    std::nullopt};
        const auto u = noteChange(stored, d);
        QCOMPARE(u.has_value(), sent);
        if (u) {
            // Every field goes out, trimmed.
            QCOMPARE(*u->title, title.trimmed());
            QCOMPARE(*u->body, QStringLiteral("süt"));
            QCOMPARE(u->clearColor, color.isEmpty());
            QCOMPARE(*u->tags, tags);
            QVERIFY(u->pinned.has_value());
            QVERIFY(u->clearLink);
        }
    }

    // The draft repeats the stored title with its blanks and still counts as changed, because the
    // trimmed draft title is compared with the stored title as it stands.
    void storedWithBlanksCountsAsChanged()
    {
        const Note stored = note(1, QStringLiteral(" başlık "), QStringLiteral("gövde"));
        const auto u = noteChange(stored, NoteDraft{stored.title, stored.body, {}, false, {}, {}});
        QVERIFY(u);
        QCOMPARE(*u->title, QStringLiteral("başlık"));
    }

    // Forty characters stay as they are, and a forty-first makes the text forty characters
    // followed by an ellipsis.
    void cut_data()
    {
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
        QList<Note> five;
        for (int i = 1; i <= 5; ++i)
            five << note(i, QString::number(i), {}, i % 2 ? QStringList{"tek"} : QStringList{});
        // Notes are dealt to the two columns in turn, so ids 1, 3 and 5 go left and 2 and 4 go
        // right.
        const auto [l, r] = splitColumns(five);
        QCOMPARE(l.size(), 3);
        QCOMPARE(l[2].id, 5);
        QCOMPARE(r[1].id, 4);
        const QList<Note> results{note(9, "s", {}, {"tek"}), note(8, "t", {})};
        // A query of blanks counts as no search, so all five local notes show and the search
        // results are ignored.
        QCOMPARE(shownNotes(five, results, QStringLiteral("  "), std::nullopt).size(), 5);
        // With a real query the search results are used and then filtered by the tag. Of notes 9
        // and 8, only 9 carries "tek".
        const QList<Note> both = shownNotes(five, results, QStringLiteral("s"), QStringLiteral("tek"));
        QCOMPARE(both.size(), 1);
        QCOMPARE(both[0].id, 9);
    }

    // --- the board ---

    void boardOpensAndSearches()
    {
        NotlarScreen *board = openBoard();
        QTRY_VERIFY_WITH_TIMEOUT(server()->frames().size() >= 2, 10000);
        // Opening the board sends noteList first and then noteTagList.
        QCOMPARE(server()->frames()[0].type(), QStringLiteral("noteList"));
        QCOMPARE(server()->frames()[1].type(), QStringLiteral("noteTagList"));

        board->setSearching(true);
        // The texts in between ("x", empty, then " sü") send no search. The final " süt " sends
        // exactly one, trimmed to "süt".
        QTest::keyClicks(board->searchInput(), QStringLiteral("x"));
        QTest::keyClick(board->searchInput(), Qt::Key_Backspace);
        typeText(board->searchInput(), QStringLiteral(" sü"));
        typeText(board->searchInput(), QStringLiteral("t "));
        QTRY_VERIFY_WITH_TIMEOUT(!server()->framesOfType(QStringLiteral("noteSearch")).isEmpty(), 10000);
        // The marker makes sure no later search is still on its way before the searches are
        // counted.
        const QList<WsFrame> all = sentUpToMarker();
        const QList<WsFrame> searches = ofType(all, "noteSearch");
        QCOMPARE(searches.size(), 1);
        QCOMPARE(searches[0].json["query"], "süt");
    }

    void boardShowsColumnsAndChips()
    {
        NotlarScreen *board = openBoard();
        json items = json::array();
        // Note 2's title is all blanks. Odd ids are tagged ev and even ids iş, and only note 1 is
        // pinned.
        for (int i = 1; i <= 5; ++i)
            items.push_back(noteJson(i, i == 2 ? "   " : "Not başlığı", "Bir iki üç dört beş",
                                     i % 2 ? json::array({"ev"}) : json::array({"iş"}), i == 1));
        server()->send({{"t", "notes"}, {"items", items}});
        server()->send({{"t", "noteTags"}, {"items", {"ev", "iş"}}});
        QTRY_COMPARE_WITH_TIMEOUT(board->shown().size(), 5, 10000);
        settle();
        QCOMPARE(cardIds(board->leftColumn()), (QStringList{"1", "3", "5"}));
        QCOMPARE(cardIds(board->rightColumn()), (QStringList{"2", "4"}));
        // A title of blanks shows no title line.
        QWidget *second = board->rightColumn()->findChildren<QWidget *>(QStringLiteral("noteCard")).value(0);
        QVERIFY(second && !second->findChild<QLabel *>(QStringLiteral("cardTitle")));
        shoot(win->frame.get(), QStringLiteral("notes_board"));

        // The tag message must be processed before the chips can be looked up.
        QTRY_COMPARE(svc().noteTagPool, (QStringList{"ev", "iş"}));
        settle();
        QPushButton *chip = nullptr;
        for (QPushButton *b : board->chipRow()->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("iş"))
                chip = b;
        QVERIFY(chip);
        // The "iş" chip leaves only notes 2 and 4, with 2 first.
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_COMPARE(board->shown().size(), 2);
        QCOMPARE(board->shown()[0].id, 2);
    }

    void cardMenuSends_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("type");
        // Deleting from the card menu sends at once, with no confirmation step.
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
        // A menu row is matched by its button text or by a label inside it. If several match, the
        // last one wins.
        for (QAbstractButton *a : win->overlays()->top()->findChildren<QAbstractButton *>())
            if (a->text() == row || hasLabel(a, row))
                b = a;
        QVERIFY(b);
        click(b);
        QTRY_VERIFY_WITH_TIMEOUT(!server()->framesOfType(type).isEmpty(), 10000);
        const json sent = server()->framesOfType(type)[0].json;
        QCOMPARE(sent["id"], 7);
        // The note is built unpinned, so choosing pin must send pinned true.
        if (type == QLatin1String("noteUpdate"))
            QCOMPARE(sent["pinned"], true);
        // After an action the menu closes and leaves no overlay behind.
        QTRY_COMPARE(win->overlays()->count(), 0);
    }

    void colourSheet_data()
    {
        QTest::addColumn<QString>("swatch");
        QTest::addColumn<QString>("sent");
        // Swatches are named "swatch:" followed by the colour. The one with nothing after the
        // colon stands for no colour.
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
        // The note starts as mavi, so both choices differ from what is stored.
        n.color = QStringLiteral("mavi");
        board->openColourSheet(n);
        settle();
        if (sent == QLatin1String("mor"))
            shoot(win->frame.get(), QStringLiteral("notes_colour_sheet"));
        auto *b = win->overlays()->top()->findChild<QAbstractButton *>(swatch);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!server()->framesOfType(QStringLiteral("noteUpdate")).isEmpty(), 10000);
        const json f = server()->framesOfType(QStringLiteral("noteUpdate"))[0].json;
        QCOMPARE(f["id"], 3);
        // get<std::string> throws when the field is missing or null, so choosing no colour must
        // send an empty string rather than leave the colour out.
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
    void editorSendsOnLeaving()
    {
        QFETCH(bool, edit);
        Note n = note(5, QStringLiteral("Toplantı"), QStringLiteral("saat 3"), {"iş"});
        auto *ed = new NoteEditorScreen(n);
        win->nav()->push(ed);
        settle();
        if (edit) {
            // addTag trims the text, skips a duplicate and a blank, and clears the tag input, so
            // three calls add only "acil".
            ed->addTag(QStringLiteral("  acil "));
            ed->addTag(QStringLiteral("acil"));
            ed->addTag(QStringLiteral("   "));
            QCOMPARE(ed->tags(), (QStringList{"iş", "acil"}));
            QVERIFY(ed->tagInput()->text().isEmpty());
            ed->setColor(QStringLiteral("sari"));
            shoot(win->frame.get(), QStringLiteral("note_editor"));
        }
        // Leaving an untouched note sends nothing. Leaving an edited note sends one update with
        // every field.
        ed->leave();
        QTRY_COMPARE(win->nav()->depth(), 1);
        const QList<WsFrame> updates = ofType(sentUpToMarker(), "noteUpdate");
        QCOMPARE(updates.size(), edit ? 1 : 0);
        if (edit) {
            const json f = updates[0].json;
            QCOMPARE(f["id"], 5);
            QCOMPARE(f["title"], "Toplantı");
            QCOMPARE(f["body"], "saat 3");
            QCOMPARE(f["color"], "sari");
            QCOMPARE(f["pinned"], false);
            QCOMPARE(f["tags"], json::array({"iş", "acil"}));
            // The link goes out as an explicit null rather than being left out.
            QVERIFY(f.contains("link") && f["link"].is_null());
        }
    }

    void newNote_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("added");
        // A blank title with a blank body adds nothing on leaving, even with a tag and a colour
        // set.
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
            // A blank title is trimmed to an empty string and sent, as long as the body has text.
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
        server()->setRefuseConnections(true);
        server()->closeClients();
        QTRY_VERIFY_WITH_TIMEOUT(!svc().connected, 10000);
        // While offline, leaving keeps the editor on the stack and shows a notice, so the edit is
        // not lost.
        ed->leave();
        settle();
        QCOMPARE(win->nav()->depth(), 2);
        QTRY_COMPARE(win->snacks()->currentText(), QStringLiteral("Bağlantı yok — not kaydedilmedi"));
        server()->setRefuseConnections(false);
        QTRY_VERIFY_WITH_TIMEOUT(svc().connected, 10000);
        // Old frames are cleared, so the update found below can only come from the second leave,
        // after reconnecting.
        server()->clearFrames();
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
        ed->titleInput()->setText(QStringLiteral("changed"));
        // Deleting leaves the editor without saving, so the edited title is never sent as an
        // update.
        ed->deleteNote();
        QTRY_COMPARE(win->nav()->depth(), 1);
        const QList<WsFrame> all = sentUpToMarker();
        QCOMPARE(ofType(all, "noteDelete").size(), 1);
        QCOMPARE(ofType(all, "noteUpdate").size(), 0);
    }

    // --- the linked-notes sheet ---

    void linkedNotesSheet()
    {
        // Opening the sheet sends noteListForLink with the kind, the chat kind and the refId it
        // was given. Before the answer arrives, the sheet shows its empty label.
        openLinkedNotes(win->home, QStringLiteral("chat"), 12, QStringLiteral("Zeynep"),
                        QStringLiteral("direct"));
        QTRY_VERIFY_WITH_TIMEOUT(!server()->framesOfType(QStringLiteral("noteListForLink")).isEmpty(), 10000);
        const json req = server()->framesOfType(QStringLiteral("noteListForLink"))[0].json;
        QCOMPARE(req["kind"], "chat");
        QCOMPARE(req["chatKind"], "direct");
        QCOMPARE(req["refId"], 12);
        QVERIFY(win->overlays()->top()->findChild<QLabel *>(QStringLiteral("linkedEmpty")));
        server()->send({{"t", "linkedNotes"},
                        {"items",
                         {noteJson(1, "", std::string(41, 'k').c_str()), noteJson(2, "  ", "alt"),
                          noteJson(3, "Başlık", "")}}});
        QTRY_COMPARE_WITH_TIMEOUT(
            win->overlays()->top()->findChildren<QWidget *>(QStringLiteral("linkedRow")).size(), 3, 10000);
        const auto rows = win->overlays()->top()->findChildren<QWidget *>(QStringLiteral("linkedRow"));
        // Note 1 has no title, so its row shows the 41-character body cut to 40 characters and an
        // ellipsis.
        QCOMPARE(rows[0]->findChild<QLabel *>(QStringLiteral("rowTitle"))->text(), QString(40, 'k') + "…");
        // Note 2 has a blank title and a body, and its row has a subtitle. Note 3 has a title but
        // an empty body, and its row has none.
        QVERIFY(rows[1]->findChild<QLabel *>(QStringLiteral("rowSubtitle")));
        QVERIFY(!rows[2]->findChild<QLabel *>(QStringLiteral("rowSubtitle")));
        shoot(win->frame.get(), QStringLiteral("notes_linked_sheet"));
        // Clicking a row closes the sheet and opens that note in the editor.
        QTest::mouseClick(rows[2], Qt::LeftButton);
        QTRY_COMPARE(win->overlays()->count(), 0);
        QTRY_VERIFY(qobject_cast<NoteEditorScreen *>(win->nav()->top()));
    }
};

TIVU_TEST_MAIN(TestNotes)
#include "tst_notes.moc"
