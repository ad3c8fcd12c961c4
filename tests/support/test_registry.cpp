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

std::map<std::string, Registered> &registry()
{
    static std::map<std::string, Registered> tests;
    return tests;
}

std::string testNameOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t areaStart = path.find_last_of('/', slash - 1) + 1;
    std::string file = path.substr(slash + 1);
    file = file.substr(0, file.rfind('.'));
    if (file.rfind("tst_", 0) == 0)
        file.erase(0, 4);
    return path.substr(areaStart, slash - areaStart) + '_' + file;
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
    return runTest(argc - 1, args.data(), found->second.sourceFile, found->second.buildDir,
                   found->second.make);
}

int runTest(int argc, char **argv, const char *sourceFile, const char *buildDir, TestFactory make)
{
    QTemporaryDir home;
    isolateEnvironment(home.path());
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("Tivu"));
    app.setApplicationName(QStringLiteral("tivu-test"));
    const std::unique_ptr<QObject> test = make();
    QTest::setMainSourcePath(sourceFile, buildDir);
    const int status = QTest::qExec(test.get(), argc, argv);
    endNetwork();
    return status;
}

} // namespace tivu::test
