// Test sources compiled together in one program share one translation unit: a
// name one of them keeps to itself (a helper in an unnamed namespace, a static,
// a macro) must not meet the same name from another source of its program, nor
// from a header only another source includes, or a call may quietly take the
// other's overload. The programs and their sources are listed by the build.
#include "support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace
{

struct Declarations {
    QSet<QString> defined;  // functions, types, variables and macros given a body or value here
    QSet<QString> declared; // also the functions only declared here
    QSet<QString> macros;   // still defined at the end, so seen by the sources after it
    QSet<QString> used;     // every identifier
    QStringList includes;   // quoted includes as written
};

// Comments, string and character literals blanked, preprocessor lines taken
// out (their macro names and includes noted).
QString codeOf(const QString &text, Declarations &out)
{
    static const QRegularExpression define(QStringLiteral(R"(^#\s*define\s+(\w+))"));
    static const QRegularExpression undef(QStringLiteral(R"(^#\s*undef\s+(\w+))"));
    static const QRegularExpression include(QStringLiteral(R"re(^#\s*include\s*"([^"]+)")re"));
    QString code;
    code.reserve(text.size());
    const qsizetype n = text.size();
    bool lineStart = true;
    for (qsizetype i = 0; i < n;) {
        const QChar c = text[i];
        const QChar next = i + 1 < n ? text[i + 1] : QChar();
        if (lineStart && c == QLatin1Char('#')) {
            QString line;
            while (i < n && text[i] != QLatin1Char('\n')) {
                if (text[i] == QLatin1Char('\\') && i + 1 < n && text[i + 1] == QLatin1Char('\n'))
                    ++i;
                else
                    line += text[i];
                ++i;
            }
            if (const auto m = define.match(line); m.hasMatch()) {
                out.defined.insert(m.captured(1));
                out.macros.insert(m.captured(1));
            }
            if (const auto m = undef.match(line); m.hasMatch())
                out.macros.remove(m.captured(1));
            if (const auto m = include.match(line); m.hasMatch())
                out.includes.append(m.captured(1));
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
            while (i < n && text[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            code += QLatin1Char(' ');
            continue;
        }
        const bool identBefore = i > 0 && (text[i - 1].isLetterOrNumber() || text[i - 1] == QLatin1Char('_'));
        if (c == QLatin1Char('R') && next == QLatin1Char('"')) {
            const qsizetype open = text.indexOf(QLatin1Char('('), i + 2);
            const QString close = QLatin1Char(')') + text.mid(i + 2, open - i - 2) + QLatin1Char('"');
            const qsizetype end = text.indexOf(close, open);
            i = end < 0 ? n : end + close.size();
            code += QStringLiteral(" \"\" ");
            continue;
        }
        if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && !(identBefore && text[i - 1].isDigit()))) {
            ++i;
            while (i < n && text[i] != c) {
                if (text[i] == QLatin1Char('\\'))
                    ++i;
                ++i;
            }
            ++i;
            code += QStringLiteral(" \"\" ");
            continue;
        }
        if (c == QLatin1Char('\n'))
            lineStart = true;
        else if (!c.isSpace())
            lineStart = false;
        code += c;
        ++i;
    }
    return code;
}

QStringList tokensOf(const QString &code)
{
    static const QRegularExpression token(QStringLiteral(R"(\w+|::|\S)"));
    QStringList out;
    for (auto m = token.globalMatch(code); m.hasNext();)
        out.append(m.next().captured(0));
    return out;
}

bool isIdentifier(const QString &t)
{
    return !t.isEmpty() && (t[0].isLetter() || t[0] == QLatin1Char('_'));
}

bool isMacroCall(const QString &t)
{
    static const QRegularExpression caps(QStringLiteral("^[A-Z][A-Z0-9_]+$"));
    return caps.match(t).hasMatch();
}

// The name one namespace-scope statement introduces; empty for none (a
// using-directive, a forward declaration, a member defined out of its class).
// A function declaration without a body counts only as declared.
void nameOf(QStringList s, bool body, Declarations &out)
{
    static const QSet<QString> skipped{QStringLiteral("static"),    QStringLiteral("inline"),
                                       QStringLiteral("constexpr"), QStringLiteral("const"),
                                       QStringLiteral("extern"),    QStringLiteral("typedef")};
    if (!s.isEmpty() && s.first() == QLatin1String("template")) {
        int depth = 0;
        qsizetype i = 1;
        for (; i < s.size(); ++i) {
            if (s[i] == QLatin1String("<"))
                ++depth;
            else if (s[i] == QLatin1String(">") && --depth == 0)
                break;
        }
        s = s.mid(i + 1);
    }
    if (s.isEmpty() || (s.first() == QLatin1String("using") && s.value(1) == QLatin1String("namespace")) ||
        s.first() == QLatin1String("static_assert") || s.first() == QLatin1String("friend"))
        return;
    if (s.first() == QLatin1String("using") || s.first() == QLatin1String("namespace")) {
        if (s.value(2) == QLatin1String("="))
            out.defined.insert(s.value(1));
        return;
    }
    qsizetype k = 0;
    while (k < s.size() && skipped.contains(s[k]))
        ++k;
    static const QSet<QString> heads{QStringLiteral("class"), QStringLiteral("struct"),
                                     QStringLiteral("union"), QStringLiteral("enum")};
    if (k < s.size() && heads.contains(s[k])) {
        qsizetype j = k + 1;
        if (s.value(j) == QLatin1String("class") || s.value(j) == QLatin1String("struct"))
            ++j;
        const QString name = s.value(j);
        const QString after = s.value(j + 1);
        // A definition, not a forward declaration, a specialisation or a nested class.
        if (isIdentifier(name) && (body || after == QLatin1String(":")) && after != QLatin1String("<") &&
            after != QLatin1String("::"))
            out.defined.insert(name);
        // A variable of a type defined in the same statement comes after its body.
        return;
    }
    // The first of '(' '=' '{' '[' at the top level ends the declarator's name.
    int depth = 0;
    for (qsizetype i = k; i < s.size(); ++i) {
        const QString &t = s[i];
        if (t == QLatin1String("<"))
            ++depth;
        else if (t == QLatin1String(">"))
            --depth;
        if (depth > 0)
            continue;
        const bool call = t == QLatin1String("(");
        if (call || t == QLatin1String("=") || t == QLatin1String("{") || t == QLatin1String("[") ||
            t == QLatin1String(";")) {
            const QString name = s.value(i - 1);
            if (i == 0 || !isIdentifier(name) || name == QLatin1String("operator") ||
                s.value(i - 2) == QLatin1String("::") || s.value(i - 2) == QLatin1String("operator") ||
                s.value(i - 2) == QLatin1String("~"))
                return;
            if (call && !body) {
                out.declared.insert(name);
                return;
            }
            out.defined.insert(name);
            return;
        }
    }
}

// Every name given at namespace scope, namespaces opened within included.
Declarations declarationsOf(const QString &path)
{
    Declarations out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QStringList tokens = tokensOf(codeOf(QString::fromUtf8(file.readAll()), out));
    QList<bool> scopes; // true for a namespace (or an extern "C" block)
    QStringList statement;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString &t = tokens[i];
        if (isIdentifier(t))
            out.used.insert(t);
        if (!std::all_of(scopes.cbegin(), scopes.cend(), [](bool ns) { return ns; })) {
            if (t == QLatin1String("{"))
                scopes.append(false);
            else if (t == QLatin1String("}"))
                scopes.removeLast();
            continue;
        }
        // A macro call at the start of a statement (Q_DECLARE_METATYPE(x)) ends
        // without a semicolon.
        if (statement.isEmpty() && isMacroCall(t) && tokens.value(i + 1) == QLatin1String("(")) {
            int depth = 0;
            for (++i; i < tokens.size(); ++i) {
                if (tokens[i] == QLatin1String("("))
                    ++depth;
                else if (tokens[i] == QLatin1String(")") && --depth == 0)
                    break;
            }
            if (tokens.value(i + 1) == QLatin1String(";"))
                ++i;
            continue;
        }
        if (t == QLatin1String("{")) {
            const bool ns = statement.value(0) == QLatin1String("namespace") ||
                            statement.value(1) == QLatin1String("namespace") ||
                            statement.value(0) == QLatin1String("extern");
            if (!ns)
                nameOf(statement, true, out);
            scopes.append(ns);
            statement.clear();
        } else if (t == QLatin1String("}")) {
            if (!scopes.isEmpty())
                scopes.removeLast();
            statement.clear();
        } else if (t == QLatin1String(";")) {
            nameOf(statement + QStringList{t}, false, out);
            statement.clear();
        } else {
            statement.append(t);
        }
    }
    out.declared += out.defined;
    return out;
}

class BundleNamesTest : public QObject
{
    Q_OBJECT

    QStringList _includeDirs;
    QStringList _productDirs;            // of the client, also searched for includes
    QMap<QString, QStringList> _bundles; // program -> its sources
    QHash<QString, Declarations> _files;

    const Declarations &declarations(const QString &path)
    {
        auto found = _files.find(path);
        if (found == _files.end())
            found = _files.insert(path, declarationsOf(path));
        return *found;
    }

    bool isProductFile(const QString &path) const
    {
        return std::any_of(_productDirs.cbegin(), _productDirs.cend(),
                           [&](const QString &d) { return path.startsWith(d + QLatin1Char('/')); });
    }

    QString shortPath(const QString &path) const
    {
        for (const QString &d : _includeDirs) {
            if (path.startsWith(d + QLatin1Char('/')))
                return QFileInfo(d).fileName() + path.mid(d.size());
        }
        return path;
    }

    // The file and every header of the tree it includes, directly or not.
    QSet<QString> closure(const QString &path)
    {
        QSet<QString> seen;
        QStringList todo{path};
        while (!todo.isEmpty()) {
            const QString f = todo.takeLast();
            if (seen.contains(f))
                continue;
            seen.insert(f);
            for (const QString &inc : declarations(f).includes) {
                QStringList dirs{QFileInfo(f).absolutePath()};
                dirs += _includeDirs;
                for (const QString &d : std::as_const(dirs)) {
                    const QString candidate = QDir::cleanPath(d + QLatin1Char('/') + inc);
                    if (QFileInfo::exists(candidate)) {
                        todo.append(candidate);
                        break;
                    }
                }
            }
        }
        return seen;
    }

    // One line per name a source gives that its program brings in again from
    // a file the source itself does not read.
    QStringList clashes()
    {
        QSet<QString> out;
        for (auto b = _bundles.cbegin(); b != _bundles.cend(); ++b) {
            QHash<QString, QSet<QString>> reads;
            for (const QString &s : b.value())
                reads.insert(s, closure(s));
            // What one source reads and the other does not, each way: a name
            // given in the first meets a declaration in the second. The
            // client's own headers name the client's functions, not helpers.
            for (const QString &s : b.value()) {
                for (const QString &t : b.value()) {
                    if (s == t)
                        continue;
                    const QSet<QString> theirs = reads.value(t) - reads.value(s);
                    for (const QString &mine : reads.value(s) - reads.value(t)) {
                        if (isProductFile(mine))
                            continue;
                        const Declarations &own = declarations(mine);
                        for (const QString &f : theirs) {
                            const Declarations &other = declarations(f);
                            for (const QString &name : own.defined) {
                                if (other.declared.contains(name) ||
                                    (own.macros.contains(name) && other.used.contains(name)))
                                    out.insert(QStringLiteral("%1: %2 in %3 and %4")
                                                   .arg(b.key(), name, shortPath(mine), shortPath(f)));
                            }
                        }
                    }
                }
            }
        }
        QStringList sorted(out.cbegin(), out.cend());
        sorted.sort();
        return sorted;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Written by the build beside the test programs.
        QFile list(QCoreApplication::applicationDirPath() + QStringLiteral("/test_bundles.txt"));
        QVERIFY2(list.open(QIODevice::ReadOnly), qPrintable(list.fileName()));
        for (const QByteArray &raw : list.readAll().split('\n')) {
            const QStringList fields = QString::fromUtf8(raw).split(QLatin1Char('\t'));
            if (fields.size() != 2)
                continue;
            if (fields[0] == QLatin1String("product"))
                _productDirs.append(fields[1]);
            if (fields[0] == QLatin1String("include") || fields[0] == QLatin1String("product"))
                _includeDirs.append(fields[1]);
            else
                _bundles[fields[0]].append(fields[1]);
        }
        QVERIFY(!_bundles.isEmpty());
    }

    // The scan itself on a small program of three sources.
    void scanFindsRepeatedNames()
    {
        QTemporaryDir dir;
        const auto write = [&](const char *name, const char *text) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        write("shared.h", "#pragma once\nnamespace tivu::test { QString label(int n); }\n"
                          "inline int helperOf(int n) { return n; }\n");
        write("other.h", "#pragma once\ninline int helperOf(long n) { return int(n); }\n");
        write("tst_a.cpp", "#include \"shared.h\"\nnamespace {\nQString label(int n) { return {}; }\n"
                           "struct Row { int x; };\nconst int kLimit = 3;\n}\n#define CHECK_ROW(r) r\n"
                           "#define LEFT(x) x\n#define GONE(x) x\n#undef GONE\nint z = GONE(2);\n"
                           "class A : public QObject { void f() { int local = 0; } };\n");
        write("tst_b.cpp", "#include \"other.h\"\nstatic QString label(const QString &s) { return s; }\n"
                           "struct Row;\nclass Row2 { };\nstatic constexpr int kLimit = 4;\n"
                           "#define CHECK_ROW(r) (r)\nclass B : public QObject { int local = 1; };\n"
                           "QString B::helper() { return {}; }\nQ_DECLARE_METATYPE(Row2)\n"
                           "TIVU_TEST_MAIN(B)\n");
        write("tst_c.cpp", "#include \"shared.h\"\nnamespace tivu {\nvoid unique(const char *s = \"}\");\n"
                           "auto x = [](int) { return 1; };\nstruct Row { };\nint y = LEFT(1);\n}\n");
        const auto saved = _bundles;
        _bundles = {{QStringLiteral("p"),
                     {dir.filePath(QStringLiteral("tst_a.cpp")), dir.filePath(QStringLiteral("tst_b.cpp")),
                      dir.filePath(QStringLiteral("tst_c.cpp"))}}};
        const QStringList found = clashes();
        _bundles = saved;
        QStringList names;
        for (const QString &line : found)
            names.append(line.section(QLatin1Char(' '), 1, 1) + QLatin1Char(' ') +
                         QFileInfo(line.section(QLatin1Char(' '), -1)).fileName());
        names.sort();
        // Each pair from both sides; a source's own header and names inside
        // classes and functions are no clash.
        QCOMPARE(names,
                 QStringList({QStringLiteral("CHECK_ROW tst_a.cpp"), QStringLiteral("CHECK_ROW tst_b.cpp"),
                              QStringLiteral("LEFT tst_c.cpp"), QStringLiteral("Row tst_a.cpp"),
                              QStringLiteral("Row tst_c.cpp"), QStringLiteral("helperOf other.h"),
                              QStringLiteral("helperOf shared.h"), QStringLiteral("kLimit tst_a.cpp"),
                              QStringLiteral("kLimit tst_b.cpp"), QStringLiteral("label shared.h"),
                              QStringLiteral("label tst_a.cpp"), QStringLiteral("label tst_b.cpp")}));
    }

    void noNameRepeatsInAProgram()
    {
        const QStringList found = clashes();
        for (const QString &line : found)
            qWarning().noquote() << line;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 names repeat").arg(found.size())));
    }
};

} // namespace

TIVU_TEST_MAIN(BundleNamesTest)
#include "tst_bundle_names.moc"
