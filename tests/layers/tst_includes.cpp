// The include lines of app/: every one points down the layer order, and no
// files include each other, directly or round a longer loop.
#include "support/test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace
{

// Lowest first; folders of one rank may not include each other. The records
// are the part of core that e2e builds on.
int layerRank(const QString &layer)
{
    static const QHash<QString, int> ranks{
        {QStringLiteral("platform"), 0},  {QStringLiteral("records"), 1},   {QStringLiteral("e2e"), 2},
        {QStringLiteral("core"), 3},      {QStringLiteral("ui"), 4},        {QStringLiteral("auth"), 5},
        {QStringLiteral("assistant"), 5}, {QStringLiteral("messaging"), 6}, {QStringLiteral("calls"), 7},
        {QStringLiteral("workspace"), 7}, {QStringLiteral("settings"), 8},
    };
    // Files outside the layer folders (the entry point, build tools) sit above them all.
    return ranks.value(layer, 100);
}

QString layerOf(const QString &path)
{
    const QString top = path.section(QLatin1Char('/'), 0, 0);
    if (top == QLatin1String("core")) {
        const QString base = path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
        if (base.startsWith(QLatin1String("records")) || base == QLatin1String("wire") ||
            base == QLatin1String("packed_text"))
            return QStringLiteral("records");
    }
    return path.contains(QLatin1Char('/')) ? top : QString();
}

// A header and its source are one unit: "ui/page" for ui/page.h and ui/page.cpp.
QString unitOf(const QString &path)
{
    return path.left(path.lastIndexOf(QLatin1Char('.')));
}

// Every quoted include of the sources under root that names a file of the tree
// (generated headers and the toolkit's are not part of the layers): source -> included.
QMap<QString, QStringList> readIncludes(const QString &root)
{
    QSet<QString> files;
    QDirIterator it(root, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(QDir(root).relativeFilePath(it.next()));
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QMap<QString, QStringList> out;
    for (const QString &f : std::as_const(files)) {
        QFile file(root + QLatin1Char('/') + f);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        QStringList &into = out[f];
        for (auto m = include.globalMatch(text); m.hasNext();) {
            const QString target = m.next().captured(1);
            if (files.contains(target))
                into.append(target);
        }
    }
    return out;
}

// One line per include that points up the layer order or sideways into a
// folder of the same rank.
QStringList wrongWayIncludes(const QMap<QString, QStringList> &includes)
{
    QStringList out;
    for (auto it = includes.begin(); it != includes.end(); ++it) {
        const QString from = layerOf(it.key());
        for (const QString &target : it.value()) {
            const QString to = layerOf(target);
            if (from == to)
                continue;
            if (layerRank(to) > layerRank(from))
                out << QStringLiteral("upward: %1 -> %2").arg(it.key(), target);
            else if (layerRank(to) == layerRank(from))
                out << QStringLiteral("sideways: %1 -> %2").arg(it.key(), target);
        }
    }
    return out;
}

// The groups of units that reach each other through their includes, each
// sorted, in order; a unit including only itself is no group.
QList<QStringList> includeCircles(const QMap<QString, QStringList> &includes)
{
    QMap<QString, QSet<QString>> edges;
    for (auto it = includes.begin(); it != includes.end(); ++it) {
        const QString from = unitOf(it.key());
        edges[from];
        for (const QString &target : it.value())
            if (unitOf(target) != from)
                edges[from].insert(unitOf(target));
    }
    // Tarjan's strongly connected components; the tree is small enough to recurse.
    QHash<QString, int> index, low;
    QStringList stack;
    QSet<QString> onStack;
    QList<QStringList> groups;
    int next = 0;
    std::function<void(const QString &)> visit = [&](const QString &v) {
        index[v] = low[v] = next++;
        stack.append(v);
        onStack.insert(v);
        for (const QString &w : std::as_const(edges[v])) {
            if (!index.contains(w)) {
                visit(w);
                low[v] = std::min(low[v], low[w]);
            } else if (onStack.contains(w)) {
                low[v] = std::min(low[v], index[w]);
            }
        }
        if (low[v] != index[v])
            return;
        QStringList group;
        QString w;
        do {
            w = stack.takeLast();
            onStack.remove(w);
            group.append(w);
        } while (w != v);
        if (group.size() > 1) {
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

void writeTree(const QString &root, const QMap<QString, QStringList> &files)
{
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

class IncludesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void appPointsDownWithoutCircles()
    {
        const QString root = QStringLiteral(TIVU_SOURCE_DIR "/app");
        const QMap<QString, QStringList> includes = readIncludes(root);
        QVERIFY2(includes.size() > 100, qPrintable(root));

        const QStringList wrong = wrongWayIncludes(includes);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));

        QStringList circles;
        for (const QStringList &group : includeCircles(includes))
            circles << group.join(QStringLiteral(" <-> "));
        QVERIFY2(circles.isEmpty(), qPrintable(circles.join(QLatin1Char('\n'))));
    }

    // The check itself, on small trees: each row is a tree and what must be found.
    void findsWrongWayIncludesAndCircles_data()
    {
        using Tree = QMap<QString, QStringList>;
        QTest::addColumn<Tree>("tree");
        QTest::addColumn<QStringList>("wrongWay");
        QTest::addColumn<QStringList>("circles");
        const QStringList none;
        QTest::newRow("down the layers, a source and its own header")
            << Tree{{"ui/page.h", {"core/clock.h"}},
                    {"ui/page.cpp", {"ui/page.h", "platform/media.h"}},
                    {"core/clock.h", {"core/records.h"}},
                    {"core/records.h", {}},
                    {"platform/media.h", {}},
                    {"entry.cpp", {"ui/page.h", "settings/a.h"}},
                    {"settings/a.h", {}}}
            << none << none;
        QTest::newRow("up and sideways")
            << Tree{{"core/a.cpp", {"ui/b.h"}}, {"ui/b.h", {}},          {"calls/c.cpp", {"workspace/d.h"}},
                    {"workspace/d.h", {}},      {"ui/e.h", {"entry.h"}}, {"entry.h", {}}}
            << QStringList{"sideways: calls/c.cpp -> workspace/d.h", "upward: core/a.cpp -> ui/b.h",
                           "upward: ui/e.h -> entry.h"}
            << none;
        QTest::newRow("records below e2e, the rest of core above it")
            << Tree{{"e2e/a.cpp",
                     {"core/records.h", "core/wire.h", "core/packed_text.h", "core/tivu_service.h"}},
                    {"core/records.h", {}},
                    {"core/wire.h", {}},
                    {"core/packed_text.h", {}},
                    {"core/tivu_service.h", {}},
                    {"core/records_workspace.cpp", {"core/tivu_service.h"}}}
            << QStringList{"upward: core/records_workspace.cpp -> core/tivu_service.h",
                           "upward: e2e/a.cpp -> core/tivu_service.h"}
            << none;
        QTest::newRow("a source includes the header of a source that includes its header")
            << Tree{{"ui/a.h", {}},
                    {"ui/a.cpp", {"ui/a.h", "ui/b.h"}},
                    {"ui/b.h", {}},
                    {"ui/b.cpp", {"ui/a.h"}}}
            << none << QStringList{"ui/a <-> ui/b"};
        QTest::newRow("a loop of three headers beside a chain")
            << Tree{{"ui/a.h", {"ui/b.h"}},
                    {"ui/b.h", {"ui/c.h"}},
                    {"ui/c.h", {"ui/a.h"}},
                    {"ui/d.h", {"ui/a.h"}},
                    {"ui/e.h", {"ui/d.h"}}}
            << none << QStringList{"ui/a <-> ui/b <-> ui/c"};
        QTest::newRow("includes of files outside the tree are not followed")
            << Tree{{"core/a.cpp", {"config.h", "ui/missing.h"}}} << none << none;
    }
    void findsWrongWayIncludesAndCircles()
    {
        using Tree = QMap<QString, QStringList>;
        QFETCH(Tree, tree);
        QFETCH(QStringList, wrongWay);
        QFETCH(QStringList, circles);
        QTemporaryDir dir;
        writeTree(dir.path(), tree);
        const QMap<QString, QStringList> includes = readIncludes(dir.path());
        QCOMPARE(includes.size(), tree.size());
        QStringList wrong = wrongWayIncludes(includes);
        wrong.sort();
        QCOMPARE(wrong, wrongWay);
        QStringList found;
        for (const QStringList &group : includeCircles(includes))
            found << group.join(QStringLiteral(" <-> "));
        QCOMPARE(found, circles);
    }
};

TIVU_TEST_MAIN(IncludesTest)
#include "tst_includes.moc"
