#pragma once
// Qt's own texts (the file dialog, the context menus of text fields, the
// standard buttons) in Turkish like every other text of the program.
class QCoreApplication;

namespace tivu
{

// Loads Qt's Turkish catalogue from the system's Qt translations, else from a
// "translations" folder beside the program; false when neither has it.
bool installQtTurkish(QCoreApplication &app);

} // namespace tivu
