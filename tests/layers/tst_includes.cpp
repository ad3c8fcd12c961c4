// The include lines of app/: every one reaches only a layer its library links
// (the build's own check, cmake/layer_check.cmake), and no files include each
// other, directly or round a longer loop.
#include "support/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace
{

// The tree every app-wide check reads: TIVU_SOURCE_DIR is pasted in front of "/app" at compile
// time, so the build decides where the tree is.
QString appRoot()
{
    return QStringLiteral(TIVU_SOURCE_DIR "/app");
}

// A header and its source are one unit: "ui/page" for ui/page.h and ui/page.cpp.
QString unitOf(const QString &path)
{
    // Cuts from the last dot on, so "ui/page.h" and "ui/page.cpp" both give "ui/page". A path with
    // no dot makes lastIndexOf return -1, and left(-1) keeps the whole string.
    return path.left(path.lastIndexOf(QLatin1Char('.')));
}

// Every quoted include of the sources under root that names a file of the tree
// (generated headers and the toolkit's are not part of the layers): source -> included.
QMap<QString, QStringList> readIncludes(const QString &root)
{
    // Paths are kept relative to root, for example "ui/page.h". They serve both as the list of
    // files to read and as the filter for include targets.
    QSet<QString> files;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    // Only the quoted form is matched, so angle-bracket includes never count. Whitespace is
    // allowed before and after the '#'. MultilineOption makes '^' match at every line start of the
    // whole file text.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QMap<QString, QStringList> out;
    for (const QString &f : std::as_const(files)) {
        QFile file(root + QLatin1Char('/') + f);
        // An unreadable file is skipped before out[f] is touched, so it gets no key at all.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        // out[f] creates the entry even when the file includes nothing. Every readable file is
        // therefore a key, and the data-driven test compares the count of keys with the count of
        // files it wrote.
        QStringList &into = out[f];
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            // A target counts only when its text equals a root-relative path exactly. An include
            // written relative to the including file's own folder, or one naming a file that is
            // not in the tree (such as "config.h"), is dropped.
            if (files.contains(target))
                into.append(target);
        }
    }
    return out;
}

// What the build's layer check finds under root, a line per include of a layer
// its library does not link (app/layers.txt); the lines without the reason.
QStringList wrongWayIncludes(const QString &root)
{
    // Runs the build's own cmake script in script mode (-P), with SOURCE pointing at root. The
    // temporary trees of the data-driven test go through exactly the same rules as app/.
    QProcess check;
    check.start(QStringLiteral(TIVU_CMAKE_COMMAND),
                {QStringLiteral("-DSOURCE=") + root, QStringLiteral("-P"),
                 QStringLiteral(TIVU_SOURCE_DIR "/cmake/layer_check.cmake")});
    // Waits at most 60000 ms. A check that never finishes, or never starts, becomes a single
    // finding, so the test fails with that text instead of passing on an empty list.
    if (!check.waitForFinished(60000))
        return {QStringLiteral("the layer check did not finish")};
    QStringList out;
    // Findings are read from standard error only. A line such as "  core/a.cpp: ui/b.h (reason)"
    // matches, and capture 1 keeps "core/a.cpp: ui/b.h", which is the form the test rows expect.
    const QStringList lines = QString::fromUtf8(check.readAllStandardError()).split(QLatin1Char('\n'));
    static const QRegularExpression line(QStringLiteral(R"re(^\s*(\S+: \S+) \()re"));
    for (const QString &l : lines)
        if (const auto m = line.match(l); m.hasMatch())
            out << m.captured(1);
    // No parsed findings but a non-zero exit means the script itself failed. Its standard output
    // is attached so the failure is not silent. When findings exist, the exit code is not
    // reported.
    if (out.isEmpty() && check.exitCode() != 0)
        out << QStringLiteral("the layer check failed: ") + QString::fromUtf8(check.readAllStandardOutput());
    // Sorted, so the comparison with the expected lists does not depend on the order in which the
    // script reports.
    out.sort();
    return out;
}

// The groups of units that reach each other through their includes, each
// sorted, in order; a unit including only itself is no group.
QList<QStringList> includeCircles(const QMap<QString, QStringList> &includes)
{
    // Edges run between units, not files. An include of a unit's own header is dropped, so
    // "ui/a.cpp" including "ui/a.h" never forms a loop with itself.
    QMap<QString, QSet<QString>> edges;
    for (auto it = includes.begin(); it != includes.end(); ++it) {
        const QString from = unitOf(it.key());
        // Touching edges[from] makes a unit that includes nothing still a vertex, so the outer
        // loop visits it.
        edges[from];
        for (const QString &target : it.value())
            if (unitOf(target) != from)
                edges[from].insert(unitOf(target));
    }
    // Tarjan's strongly connected components; the tree is small enough to recurse.
    QHash<QString, int> index, low;
    // A unit stays on the stack until its whole component is popped. onStack mirrors the stack for
    // quick lookup.
    QStringList stack;
    QSet<QString> onStack;
    QList<QStringList> groups;
    int next = 0;
    // std::function lets the lambda call itself. index is the discovery order; low is the smallest
    // index reachable from v through units still on the stack.
    std::function<void(const QString &)> visit = [&](const QString &v) {
        index[v] = low[v] = next++;
        stack.append(v);
        onStack.insert(v);
        for (const QString &w : std::as_const(edges[v])) {
            if (!index.contains(w)) {
                visit(w);
                // After a fresh descent, v inherits whatever w could reach back to.
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.contains(w)) {
                // A unit already on the stack belongs to the component being built, so its
                // discovery index can lower v's.
                low[v] = std::min(low[v], index[w]);
            }
        }
        // Only a unit whose low equals its own index is the root of a component. Every other unit
        // returns and stays on the stack for its root to pop.
        if (low[v] != index[v])
            return;
        QStringList group;
        QString w;
        // Pops down to v inclusive. For a->b->c->a with d->a and e->d, the pops give {c,b,a} at
        // a's root, then {d} and {e} on their own.
        do {
            w = stack.takeLast();
            onStack.remove(w);
            group.append(w);
        } while (w != v);
        // Singletons are dropped. Since self edges were removed above, a group of one can never be
        // a loop.
        if (group.size() > 1) {
            // Sorting inside and then between groups makes the joined text fixed, for example
            // "ui/a <-> ui/b <-> ui/c".
            group.sort();
            groups.append(group);
        }
    };
    for (auto it = edges.keyBegin(); it != edges.keyEnd(); ++it)
        if (!index.contains(*it))
            visit(*it);
    std::sort(groups.begin(), groups.end());
    return groups;
}

// Writes a throwaway tree for the cmake check. The real layers.txt is copied in so the same table
// decides. Each file gets one quoted include line per target, in the listed order, and then a
// declaration.
void writeTree(const QString &root, const QMap<QString, QStringList> &files)
{
    QVERIFY(QFile::copy(appRoot() + QStringLiteral("/layers.txt"), root + QStringLiteral("/layers.txt")));
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QString path = root + QLatin1Char('/') + it.key();
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        for (const QString &target : it.value())
            f.write(QStringLiteral("#include \"%1\"\n").arg(target).toUtf8());
        f.write("\nint x;\n");
    }
}

} // namespace

// Three checks: the real app tree, the architecture document against the tree and layer table, and
// the check functions themselves on small made-up trees.
class IncludesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Requiring more than 100 files guards against reading the wrong or an empty folder. An empty
    // tree would let both later checks pass vacuously. The root is printed on failure.
    void appPointsDownWithoutCircles()
    {
        const QString root = appRoot();
        const QMap<QString, QStringList> includes = readIncludes(root);
        QVERIFY2(includes.size() > 100, qPrintable(root));

        // The findings, one per line, become the failure message, so a broken rule names its file
        // and target.
        const QStringList wrong = wrongWayIncludes(root);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));

        QStringList circles;
        for (const QStringList &group : includeCircles(includes))
            circles << group.join(QStringLiteral(" <-> "));
        QVERIFY2(circles.isEmpty(), qPrintable(circles.join(QLatin1Char('\n'))));
    }

    // The design document shows the layer table the build reads, and every path
    // it names is in the tree.
    void architectureDocumentMatchesTheTree()
    {
        // The "## Layers" heading must be followed by a fenced block. The text of that block,
        // trimmed and split into lines, must equal layers.txt without its blank and '#' lines.
        const QString source = QStringLiteral(TIVU_SOURCE_DIR);
        QFile doc(source + QStringLiteral("/docs/ARCHITECTURE.md"));
        QVERIFY(doc.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(doc.readAll());
        QFile table(appRoot() + QStringLiteral("/layers.txt"));
        QVERIFY(table.open(QIODevice::ReadOnly));
        QStringList rows;
        for (const QString &line : QString::fromUtf8(table.readAll()).split(QLatin1Char('\n')))
            if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
                rows << line;
        const qsizetype layers = text.indexOf(QLatin1String("## Layers"));
        const qsizetype open = text.indexOf(QLatin1String("```\n"), layers);
        // The search starts past the 4 characters of the opening fence and its newline, so the
        // opening fence cannot be taken for the closing one.
        const qsizetype close = text.indexOf(QLatin1String("```"), open + 4);
        // Guards the slicing below: a missing heading or fence fails here instead of comparing a
        // wrong slice.
        QVERIFY(layers >= 0 && open > layers && close > open);
        QCOMPARE(text.mid(open + 4, close - open - 4).trimmed().split(QLatin1Char('\n')), rows);

        // Only backticked paths under the listed top folders are checked. A span holding '*', '<'
        // or a space cannot reach the closing backtick, so globs and placeholders are not matched
        // at all.
        static const QRegularExpression path(
            QStringLiteral("`((?:app|tests|demo|cmake|scripts|docs)/[^`*< ]*)`"));
        QStringList missing;
        for (auto m = path.globalMatch(text); m.hasNext();) {
            QString p = m.next().captured(1);
            QStringList forms{p};
            // One brace group is expanded into its alternatives: "app/ui/page.{h,cpp}" gives
            // "app/ui/page.h" and "app/ui/page.cpp". Only the first group in a path is replaced.
            static const QRegularExpression braces(QStringLiteral(R"re(\{([^}]*)\})re"));
            if (const auto b = braces.match(p); b.hasMatch()) {
                forms.clear();
                for (const QString &alt : b.captured(1).split(QLatin1Char(',')))
                    forms << QString(p).replace(b.capturedStart(), b.capturedLength(), alt);
            }
            for (const QString &f : std::as_const(forms))
                if (!QFileInfo::exists(source + QLatin1Char('/') + f))
                    missing << f;
        }
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char('\n'))));
    }

    // The check itself, on small trees: each row is a tree and what must be found.
    void findsWrongWayIncludesAndCircles_data()
    {
        using Tree = QMap<QString, QStringList>;
        // Each row is a tree (path to its quoted includes), the sorted wrong-way lines the cmake
        // check must print, and the expected include loops.
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QStringList>("wrongWay");
        QTest::addColumn<QStringList>("circles");
        const QStringList none;
        QTest::newRow("down the layers, a source and its own header")
            << Tree{{"ui/page.h", {"core/clock.h"}},
                    {"ui/page.cpp", {"ui/page.h", "platform/media.h"}},
                    {"core/clock.h", {"records/records.h"}},
                    {"records/records.h", {}},
                    {"platform/media.h", {}},
                    {"entry.cpp", {"ui/page.h", "settings/a.h"}},
                    {"settings/a.h", {}}}
            << none << none;
        QTest::newRow("up, sideways and to the top")
            << Tree{{"core/a.cpp", {"ui/b.h"}}, {"ui/b.h", {}},          {"calls/c.cpp", {"workspace/d.h"}},
                    {"workspace/d.h", {}},      {"ui/e.h", {"entry.h"}}, {"entry.h", {}}}
            << QStringList{"calls/c.cpp: workspace/d.h", "core/a.cpp: ui/b.h", "ui/e.h: entry.h"} << none;
        QTest::newRow("a layer reaches only what it links")
            << Tree{{"records/a.cpp", {"platform/b.h", "records/a.h"}},
                    {"records/a.h", {}},
                    {"platform/b.h", {}},
                    {"e2e/c.cpp", {"records/a.h", "core/d.h"}},
                    {"core/d.h", {}},
                    {"settings/e.cpp", {"calls/f.h", "messaging/g.h", "workspace/h.h"}},
                    {"calls/f.h", {}},
                    {"messaging/g.h", {}},
                    {"workspace/h.h", {}}}
            << QStringList{"e2e/c.cpp: core/d.h", "records/a.cpp: platform/b.h",
                           "settings/e.cpp: workspace/h.h"}
            << none;
        // No header includes another header, yet the units still loop. ui/a includes ui/b through
        // the source, and ui/b includes ui/a the same way.
        QTest::newRow("a source includes the header of a source that includes its header")
            << Tree{{"ui/a.h", {}},
                    {"ui/a.cpp", {"ui/a.h", "ui/b.h"}},
                    {"ui/b.h", {}},
                    {"ui/b.cpp", {"ui/a.h"}}}
            << none << QStringList{"ui/a <-> ui/b"};
        // d and e reach the loop but cannot be reached from it, so they stay outside the group.
        QTest::newRow("a loop of three headers beside a chain")
            << Tree{{"ui/a.h", {"ui/b.h"}},
                    {"ui/b.h", {"ui/c.h"}},
                    {"ui/c.h", {"ui/a.h"}},
                    {"ui/d.h", {"ui/a.h"}},
                    {"ui/e.h", {"ui/d.h"}}}
            << none << QStringList{"ui/a <-> ui/b <-> ui/c"};
        // Both targets are absent from the tree and are dropped, so the single file has an empty
        // include list.
        QTest::newRow("includes of files outside the tree are not followed")
            << Tree{{"core/a.cpp", {"config.h", "ui/missing.h"}}} << none << none;
    }
    void findsWrongWayIncludesAndCircles()
    {
        using Tree = QMap<QString, QStringList>;
        QFETCH(Tree, tree);
        QFETCH(QStringList, wrongWay);
        QFETCH(QStringList, circles);
        // The directory and everything written into it are removed when the test returns.
        QTemporaryDir dir;
        writeTree(dir.path(), tree);
        const QMap<QString, QStringList> includes = readIncludes(dir.path());
        // Every written file must come back as a key, including files that include nothing.
        QCOMPARE(includes.size(), tree.size());
        QCOMPARE(wrongWayIncludes(dir.path()), wrongWay);
        QStringList found;
        for (const QStringList &group : includeCircles(includes))
            found << group.join(QStringLiteral(" <-> "));
        QCOMPARE(found, circles);
    }
};

TIVU_TEST_MAIN(IncludesTest)
#include "tst_includes.moc"
