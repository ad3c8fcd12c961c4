#pragma once
// Test classes compiled together in one program (a bundle) register here under
// their CTest name; the bundle's main runs the one its first argument names.
#include <memory>

class QObject;

namespace tivu::test
{

using TestFactory = std::unique_ptr<QObject> (*)();

// The name is <area>_<name> of the source path .../<area>/tst_<name>.cpp.
bool registerTest(const char *sourceFile, const char *buildDir, TestFactory make);

// Runs one test class as a program of its own: in a throw-away home, with the
// application object made first and the network ended after the tests.
int runTest(int argc, char **argv, const char *sourceFile, const char *buildDir, TestFactory make);

// Runs the registered class named by argv[1] with the rest of the arguments as
// QtTest's own, in a throw-away home like a program of its own.
int runRegisteredTest(int argc, char **argv);

} // namespace tivu::test
