#pragma once
// Headers nearly every test program reads, parsed once for all of them.
#include <QApplication>
#include <QSignalSpy>
#include <QtTest>

#include "support/test_json.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>
