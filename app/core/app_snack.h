#pragma once
// The application-wide message bar, reachable from code that has no widgets.
// The UI installs a sink when its message-bar host exists; before that (and
// after it is gone) showAppSnack does nothing.
#include <QString>

#include <functional>

namespace tivu
{

// Message-bar durations in milliseconds.
inline constexpr int kSnackApp = 3000;     // showAppSnack
inline constexpr int kSnackSoon = 2000;    // short confirmations of the home screen
inline constexpr int kSnackDefault = 4000; // every other bar

using SnackSink = std::function<void(const QString &text, int ms)>;

// Replaces the sink; an empty function removes it.
void setSnackSink(SnackSink sink);
bool hasSnackSink();

// Shows text for kSnackApp over whatever page is open.
void showAppSnack(const QString &text);

} // namespace tivu
