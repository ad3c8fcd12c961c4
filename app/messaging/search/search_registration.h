#pragma once
// Puts the search, starred and safety-code pages where the rest of the app
// reaches them: the home header's "Ara", the drawer's "Evrensel Arama" and
// "Yıldızlı mesajlar", and the conversation's safety-code button. Call once at
// start, before the home screen.
namespace tivu
{

void registerSearchScreens();

} // namespace tivu
