// The main of a program that holds several test classes.
#include "support/test_registry.h"

int main(int argc, char **argv)
{
    return tivu::test::runRegisteredTest(argc, argv);
}
