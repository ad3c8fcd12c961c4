/*
 * Keeps the test classes of a bundle in a map keyed by their CTest name, and runs one class as if
 * it were a program of its own. registerTest runs from static initialisers and aborts on a
 * repeated name. runRegisteredTest looks up argv[1], drops it, and hands the rest to runTest.
 * runTest first isolates the environment, then makes the application object and then the test
 * object, runs QtTest, and ends the network.
 */
#include "support/test_registry.h"

#include "support/test_main.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace tivu::test
{

namespace
{

struct Registered {
    const char *sourceFile;
    const char *buildDir;
    TestFactory make;
};

// A function-local static exists before any registration reads it, whatever order other files'
// initialisers run in.
std::map<std::string, Registered> &registry()
{
    static std::map<std::string, Registered> tests;
    return tests;
}

// "messaging_chat_long_history" for .../tests/messaging/chat/tst_long_history.cpp:
// the folders below tests/ and the file, as CTest names it.
std::string testNameOf(const std::string &path)
{
    // When the path holds no /tests/ the whole path is kept. The + 7 skips the seven characters of
    // "/tests/".
    const std::size_t root = path.rfind("/tests/");
    std::string name = path.substr(root == std::string::npos ? 0 : root + 7);
    // With no dot, rfind gives npos and substr keeps the whole name.
    name = name.substr(0, name.rfind('.'));
    const std::size_t slash = name.find_last_of('/');
    const std::size_t file = slash == std::string::npos ? 0 : slash + 1;
    if (name.compare(file, 4, "tst_") == 0)
        name.erase(file, 4);
    for (char &c : name)
        if (c == '/')
            c = '_';
    return name;
}

} // namespace

bool registerTest(const char *sourceFile, const char *buildDir, TestFactory make)
{
    const std::string name = testNameOf(sourceFile);
    if (!registry().emplace(name, Registered{sourceFile, buildDir, make}).second) {
        std::fprintf(stderr, "test %s is registered twice\n", name.c_str());
        std::abort();
    }
    return true;
}

int runRegisteredTest(int argc, char **argv)
{
    // With no argument or an unknown name, it prints the usage and every registered name, then
    // returns 2.
    const auto found = argc > 1 ? registry().find(argv[1]) : registry().end();
    if (found == registry().end()) {
        std::fprintf(stderr, "usage: %s <test> [QtTest options]\ntests:", argv[0]);
        for (const auto &entry : registry())
            std::fprintf(stderr, " %s", entry.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    // QtTest reads what follows the test's name as its own options.
    std::vector<char *> args{argv[0]};
    args.insert(args.end(), argv + 2, argv + argc);
    args.push_back(nullptr);
    // argc - 1 counts the removed name, and the trailing null keeps argv's usual end.
    return runTest(argc - 1, args.data(), found->second.sourceFile, found->second.buildDir,
                   found->second.make);
}

int runTest(int argc, char **argv, const char *sourceFile, const char *buildDir, TestFactory make)
{
    // Declared first, the temporary home is destroyed last, after the test object and the
    // application.
    QTemporaryDir home;
    isolateEnvironment(home.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Tivu"));
    app.setApplicationName(QStringLiteral("tivu-test"));
    const std::unique_ptr<QObject> test = make();
    QTest::setMainSourcePath(sourceFile, buildDir);
    const int status = QTest::qExec(test.get(), argc, argv);
    // Runs while app still exists, before its destructor would tear down open replies.
    endNetwork();
    return status;
}

} // namespace tivu::test
